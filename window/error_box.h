#pragma once
// The error message box of the window: titled "Pellarin", the failure's text
// with a full stop at its end.  Tests put a hook in its place to collect the
// texts instead of showing a modal box.

#include <exception>
#include <functional>
#include <QString>

class QWidget;

// The text as the box shows it: a full stop added unless it ends in one.
QString ErrorBoxText(const QString& message);

// Shows the box (or hands the text to the hook) and returns when it is closed.
void ShowErrorBox(const QString& message, QWidget* parent = nullptr);

using TErrorBoxHook = std::function<void(const QString& text)>;

// Replaces the box by hook (an empty hook brings the box back); returns the
// hook that was in place.
TErrorBoxHook SetErrorBoxHook(TErrorBoxHook hook);

// Runs step; a failure that escapes it is shown in the box instead of ending
// the caller, so that a handler stops at its failure and the window goes on.
template <typename TStep>
void Guarded(TStep&& step, QWidget* parent = nullptr) {
  try {
    step();
  } catch (const std::exception& e) {
    ShowErrorBox(QString::fromLocal8Bit(e.what()), parent);
  }
}
