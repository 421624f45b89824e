// Program start: the application, its one window, the message loop.

#include <QApplication>

#include "form1.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The application's title; the window's caption stays exactly as the
  // window sets it (a display name would be appended to it on Linux).
  QApplication::setApplicationName(QStringLiteral("Pellarin"));
  TForm1 form;
  form.show();
  return QApplication::exec();
}
