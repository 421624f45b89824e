#pragma once
// Where a window of the main window's own (the signal table, the bus view)
// first shows: right of the main window where the screen leaves room for
// it, else left of it.

class QWidget;

// Shows the window beside owner if it is not shown yet, and raises it.
void ShowBeside(QWidget* window, const QWidget* owner);
