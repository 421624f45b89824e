// pellarin-screenshot PNG-PATH
// pellarin-screenshot --bus-view PNG-PATH
//
// Shows the window as a newcomer sees it during a first run: lays out a
// program folder of its own as the build lays out the program's (the
// demonstration templates, the virtual adapter selected), opens the window
// on it, presses Start, waits until the frames are being counted, starts
// editing a byte of the second frame in its cell (as F2 does) and saves a
// picture of the window.  With --bus-view, a picture of the bus view
// instead (bus_view_picture.h).

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

#include "bus_view_picture.h"
#include "byte_editor.h"
#include "form1.h"
#include "grid_text.h"
#include "screenshot_steps.h"
#include "string_grid.h"

namespace {

bool AllEnabledCounted(const TLinkBlock& block, uint32_t atLeast) {
  for (int k = 0; k < block.MessageCount; ++k)
    if (block.Messages[k].Enabled.load() && block.Messages[k].SentCount.load() < atLeast) return false;
  return block.MessageCount > 0;
}

int MainWindowPicture(const QString& folder, const char* pngPath) {
  TForm1 form(LinkBlock, folder);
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
  } else if (!form.grab().save(QString::fromLocal8Bit(pngPath), "PNG")) {
    std::fprintf(stderr, "pellarin-screenshot: cannot write %s\n", pngPath);
    result = 1;
  }
  form.close();
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const bool busView = argc == 3 && std::strcmp(argv[1], "--bus-view") == 0;
  if (argc != 2 && !busView) {
    std::fprintf(stderr, "usage: pellarin-screenshot [--bus-view] PNG-PATH\n");
    return 2;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Pellarin"));
  const char* pngPath = argv[argc - 1];

  QTemporaryDir folder;
  if (!folder.isValid() || !LayOutProgramFolder(folder.path())) {
    std::fprintf(stderr, "pellarin-screenshot: cannot lay out the program folder\n");
    return 1;
  }
  return busView ? BusViewPicture(folder.path(), pngPath) : MainWindowPicture(folder.path(), pngPath);
}
