// Program start: the application, its one window, the message loop; or,
// with --headless, a run without a window, which makes no Qt object at all
// and so needs no display.

#include <QApplication>
#include <iostream>
#include <string>
#include <vector>

#include "close_on_signals.h"
#include "form1.h"
#include "headless_options.h"
#include "headless_run.h"
#include "process_start.h"

int main(int argc, char** argv) {
  // Before anything is opened, Qt included, in both modes.
  SteadyStandardStreams();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (WantsCommandLine(arguments)) return RunCommandLine(arguments);
  // The window would pass over these quietly and start as if they were not
  // there.
  if (const auto option = OptionWithoutHeadless(arguments)) {
    std::cerr << "pellarin: " << *option << " is for runs without a window: add --headless"
              << " (pellarin --help shows the usage)\n";
    return 2;
  }
  QApplication app(argc, argv);
  // The application's title; the window's caption stays exactly as the
  // window sets it (a display name would be appended to it on Linux).
  QApplication::setApplicationName(QStringLiteral("Pellarin"));
  TForm1 form;
  TCloseOnSignals closeOnSignals([&form] { form.CloseUnattended(); });
  form.show();
  return QApplication::exec();
}
