#include "error_box.h"

#include <QMessageBox>
#include <utility>

namespace {

TErrorBoxHook& Hook() {
  static TErrorBoxHook hook;
  return hook;
}

}  // namespace

QString ErrorBoxText(const QString& message) {
  return message.endsWith(QLatin1Char('.')) ? message : message + QLatin1Char('.');
}

void ShowErrorBox(const QString& message, QWidget* parent) {
  const QString text = ErrorBoxText(message);
  if (Hook()) {
    Hook()(text);
    return;
  }
  QMessageBox::critical(parent, QStringLiteral("Pellarin"), text);
}

TErrorBoxHook SetErrorBoxHook(TErrorBoxHook hook) { return std::exchange(Hook(), std::move(hook)); }
