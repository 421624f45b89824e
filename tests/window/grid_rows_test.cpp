// The grid as the window paints it: the row boxes over column 0, scrolling,
// and what a painted cell looks like.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QTest>
#include <QToolTip>

#include "form_fixture.h"
#include "grid_text.h"
#include "string_grid.h"

namespace {

class GridRows : public TFormFixture {
 protected:
  // A template with `frames` frames and a window `rows` grid rows high.
  TForm1& OpenWithFrames(int frames, int rows) {
    std::vector<std::string> lines = {"Rows", "500000", "4", "2", std::to_string(200 + 19 * (rows - 1)), "393",
                                      "10", "10"};
    for (int k = 0; k < frames; ++k) lines.push_back("1 0064 000001A" + std::to_string(k) + " 11 22 33");
    WriteTemplate(0, TemplateText(lines));
    WriteSettings("COM1\r\n0\r\n0\r\n0\r\n0\r\n");
    OpenForm();
    return ShowForm();
  }
  bool Shown(int row) { return Form().RowBoxes()[static_cast<std::size_t>(row)]->isVisible(); }
  QRect Place(int row) { return Form().RowBoxes()[static_cast<std::size_t>(row)]->geometry(); }
};

TEST_F(GridRows, EmptyTableHasOneRowAndNoBox) {
  TForm1& f = OpenWithFrames(0, 1);
  EXPECT_EQ(f.StringGrid1->RowCount(), 1);
  EXPECT_TRUE(f.RowBoxes().empty());
}

TEST_F(GridRows, BoxesLieOverColumnZeroAndFeedTheSlots) {
  TForm1& f = OpenWithFrames(3, 3);
  ASSERT_EQ(f.StringGrid1->height(), 23 + 2 * 19);
  ASSERT_TRUE(WaitUntil([&] { return Shown(0) && Shown(1) && Shown(2); }));
  for (int row = 0; row < 3; ++row) {
    EXPECT_TRUE(Shown(row)) << row;
    // Grid left 8 + cell left 0 + 5; grid top 176 + row top + 5; 13 by 13.
    EXPECT_EQ(Place(row), QRect(13, 181 + 19 * row, 13, 13)) << row;
  }
  QTest::mouseClick(f.RowBoxes()[1], Qt::LeftButton);
  EXPECT_FALSE(f.RowBoxes()[1]->isChecked());
  EXPECT_TRUE(WaitUntil([&] { return block_.Messages[1].Enabled.load() == 0; }));
  EXPECT_EQ(block_.Messages[0].Enabled.load(), 1);
  EXPECT_EQ(block_.Messages[2].Enabled.load(), 1);
  QTest::mouseClick(f.RowBoxes()[1], Qt::LeftButton);
  EXPECT_TRUE(WaitUntil([&] { return block_.Messages[1].Enabled.load() == 1; }));
}

// The count is what the adapter confirmed, which differs by kind: its
// column says so.
TEST_F(GridRows, TheCountColumnSaysWhatSentMeansForTheKind) {
  TForm1& f = OpenWithFrames(1, 1);
  auto hint = [&](int col) {
    QWidget* view = f.StringGrid1->viewport();
    const QPoint at = f.StringGrid1->CellRect(col, 0).center();
    QHelpEvent event(QEvent::ToolTip, at, view->mapToGlobal(at));
    QApplication::sendEvent(view, &event);
    const QString text = QToolTip::text();
    QToolTip::hideText();
    return text;
  };
  EXPECT_EQ(hint(kCountColumn), "Period: 100 ms\nSent: frames the adapter echoed.");
  EXPECT_EQ(hint(kFirstByteColumn), "Period: 100 ms");
  f.ComboBox2->setCurrentIndex(2);
  const QString slcan = hint(kCountColumn);
  EXPECT_TRUE(slcan.startsWith("Period: 100 ms\nSent: frames the adapter accepted (it answered z or CR)"))
      << slcan.toStdString();
  EXPECT_TRUE(slcan.contains("written to it")) << slcan.toStdString();
  EXPECT_TRUE(slcan.contains("(BEL) is not counted")) << slcan.toStdString();
}

TEST_F(GridRows, BoxesOfRowsOutOfViewAreHidden) {
  TForm1& f = OpenWithFrames(5, 1);
  ASSERT_TRUE(WaitUntil([&] { return Shown(0); }));
  for (int row = 1; row < 5; ++row) EXPECT_FALSE(Shown(row)) << row;

  f.StringGrid1->SetTopRow(2);
  ASSERT_TRUE(WaitUntil([&] { return Shown(2); }));
  EXPECT_EQ(f.StringGrid1->TopRow(), 2);
  for (int row : {0, 1, 3, 4}) EXPECT_FALSE(Shown(row)) << row;
  EXPECT_EQ(Place(2), QRect(13, 181, 13, 13)) << "the box moved with its row";

  // A row out of view keeps its slot as it was: its box is not painted.
  f.RowBoxes()[4]->setChecked(false);
  HandleEventsFor(std::chrono::milliseconds(250));
  EXPECT_EQ(block_.Messages[4].Enabled.load(), 1);
  f.StringGrid1->SetTopRow(4);
  EXPECT_TRUE(WaitUntil([&] { return block_.Messages[4].Enabled.load() == 0; }));
}

TEST_F(GridRows, ACellIsFilledFramedAndLettered) {
  TForm1& f = OpenWithFrames(1, 1);
  const QImage image = f.StringGrid1->viewport()->grab().toImage();
  const QRect cell = f.StringGrid1->CellRect(2, 0);  // "000001A0"
  ASSERT_FALSE(cell.isEmpty());
  const QColor silver(0xC0, 0xC0, 0xC0);
  EXPECT_EQ(image.pixelColor(cell.left() - 1, cell.center().y()), silver) << "frame on the left grid line";
  EXPECT_EQ(image.pixelColor(cell.right() + 1, cell.center().y()), silver) << "frame on the right grid line";
  EXPECT_EQ(image.pixelColor(cell.center().x(), cell.bottom() + 1), silver) << "frame on the bottom grid line";
  EXPECT_EQ(image.pixelColor(cell.left() + 1, cell.top() + 1), QColor(Qt::white)) << "white fill";
  int dark = 0;
  for (int x = cell.left(); x <= cell.right(); ++x)
    for (int y = cell.top(); y <= cell.bottom(); ++y) dark += image.pixelColor(x, y).lightness() < 80;
  EXPECT_GT(dark, 20) << "black text";
}

}  // namespace
