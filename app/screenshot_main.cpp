// pellarin-screenshot PNG-PATH
//
// Shows the window as an operator sees it during a run: lays out a program
// folder with a demonstration template, puts the adapter emulator on a
// pseudo-terminal, opens the window on it, presses Start, waits until the
// frames are being counted and saves a picture of the window.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <fstream>
#include <string>

#include "adapter_emulator.h"
#include "form1.h"

namespace {

const char* const kDemoTemplate =
    "Demonstration: engine and body frames\r\n"
    "500000\r\n"
    "4\r\n"
    "2\r\n"
    "295\r\n"
    "393\r\n"
    "120\r\n"
    "160\r\n"
    "1 000A 00000123 01 02 03 04 05 06 07 08\r\n"
    "1 0014 000001A0 11 22 33\r\n"
    "1 0032 98FEF100 FF 00 7D 12 00 00 00 00\r\n"
    "0 03E8 000007DF 02 01 0C\r\n"
    "1 0064 8000ABCD AA 55\r\n"
    "1 00C8 00000300 10 20 30 40 50\r\n";

bool WriteFile(const QString& path, const std::string& text) {
  std::ofstream out(path.toStdString(), std::ios::binary);
  out << text;
  return static_cast<bool>(out.flush());
}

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

bool AllEnabledCounted(const TLinkBlock& block, uint32_t atLeast) {
  for (int k = 0; k < block.MessageCount; ++k)
    if (block.Messages[k].Enabled.load() && block.Messages[k].SentCount.load() < atLeast) return false;
  return block.MessageCount > 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pellarin-screenshot PNG-PATH\n");
    return 2;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Pellarin"));
  const QString pngPath = QString::fromLocal8Bit(argv[1]);

  TAdapterEmulator emulator(TEmulatorOptions{});
  if (!emulator.Start()) {
    std::perror("pellarin-screenshot: emulator");
    return 1;
  }
  QTemporaryDir folder;
  if (!folder.isValid() || !QDir(folder.path()).mkdir(QStringLiteral("TEMPLATES")) ||
      !WriteFile(folder.filePath(QStringLiteral("TEMPLATES/0.ini")), kDemoTemplate) ||
      !WriteFile(folder.filePath(QStringLiteral("orvane.set")),
                 emulator.SlavePath() + "\r\n0\r\n0\r\n0\r\n0\r\n")) {
    std::fprintf(stderr, "pellarin-screenshot: cannot lay out the program folder\n");
    return 1;
  }

  int result = 0;
  {
    TForm1 form(LinkBlock, folder.path());
    form.show();
    form.Button1->click();
    const bool running = WaitFor(
        [&] {
          return LinkBlock.State.load() == lsExchange && AllEnabledCounted(LinkBlock, 3);
        },
        20000);
    // A few more status ticks, so that the picture shows settled counts.
    WaitFor([] { return false; }, 1500);
    if (!running) {
      std::fprintf(stderr, "pellarin-screenshot: the run did not get going\n");
      result = 1;
    } else if (!form.grab().save(pngPath, "PNG")) {
      std::fprintf(stderr, "pellarin-screenshot: cannot write %s\n", argv[1]);
      result = 1;
    }
    form.close();
  }
  emulator.Stop();
  return result;
}
