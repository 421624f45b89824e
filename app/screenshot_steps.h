#pragma once
// What the pictures of pellarin-screenshot share: a program folder laid
// out as the build lays out the program's, and waiting while the window
// handles its events.

#include <QApplication>
#include <QElapsedTimer>
#include <QString>
#include <QThread>

// Handles events until done() holds or the time is up.
template <typename TDone>
bool WaitFor(TDone done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    QApplication::processEvents();
    QThread::msleep(5);
  }
  return true;
}

// The demonstration templates and the first settings file in folder.
bool LayOutProgramFolder(const QString& folder);
