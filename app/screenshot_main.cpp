// pellarin-screenshot PNG-PATH
//
// Shows the window as a newcomer sees it during a first run: lays out a
// program folder of its own as the build lays out the program's (the
// demonstration templates, the virtual adapter selected), opens the window
// on it, presses Start, waits until the frames are being counted, starts
// editing a byte of the second frame in its cell (as F2 does) and saves a
// picture of the window.

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

#include "byte_editor.h"
#include "form1.h"
#include "grid_text.h"
#include "string_grid.h"

namespace {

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

bool LayOut(const QString& folder) {
  return QProcess::execute(QStringLiteral(PELLARIN_LAY_OUT), {folder}) == 0;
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

  QTemporaryDir folder;
  if (!folder.isValid() || !LayOut(folder.path())) {
    std::fprintf(stderr, "pellarin-screenshot: cannot lay out the program folder\n");
    return 1;
  }

  TForm1 form(LinkBlock, folder.path());
  form.show();
  form.Button1->click();
  const bool running = WaitFor(
      [&] { return LinkBlock.State.load() == lsExchange && AllEnabledCounted(LinkBlock, 3); }, 20000);
  // A few more status ticks, so that the picture shows settled counts.
  WaitFor([] { return false; }, 1500);
  // The operator halfway through a byte: two digits typed, Enter to come.
  form.StringGrid1->SelectRow(1);
  form.StringGrid1->SetCol(kFirstByteColumn + 2);
  form.EditByte1->trigger();
  form.ByteEditor1->setText(QStringLiteral("4F"));
  WaitFor([] { return false; }, 300);
  int result = 0;
  if (!running) {
    std::fprintf(stderr, "pellarin-screenshot: the run did not get going\n");
    result = 1;
  } else if (!form.grab().save(pngPath, "PNG")) {
    std::fprintf(stderr, "pellarin-screenshot: cannot write %s\n", argv[1]);
    result = 1;
  }
  form.close();
  return result;
}
