// Editing the table in the window, as an operator does it: a byte in its
// cell, a frame in its dialog, frames added, duplicated, deleted, copied
// and pasted; what changes the number of frames waits for the end of a run.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QToolTip>
#include <QMenu>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "byte_editor.h"
#include "form_fixture.h"
#include "frame_dialog.h"
#include "frame_line.h"
#include "grid_text.h"

namespace {

// Edits the frame table through double-clicks, keys, dialogs and menu actions, then compares the
// slots in block_ with frame lines in the template file's own notation. OpenWith writes the files,
// opens and shows the window and makes it active, which the key presses rely on. Line and Lines
// read the slots back, and ExpectRows also holds the grid's row count and the row boxes against
// them. Rules are left out of those lines, so tests that care about them look at the slot's Rules.
// A modal dialog is served by a callback registered before the action that opens it.
class FrameEdit : public TFormFixture {
 protected:
  // Template 0 with the frame lines, in a window `rows` grid rows high.
  TForm1& OpenWith(const std::vector<std::string>& frames, int rows = 4) {
    // The height is worked back from the rows wanted: 200 shows one row and each further row adds
    // 19, so the usual four rows need 257.
    std::vector<std::string> lines = {"Edit", "500000", "4", "2", std::to_string(200 + 19 * (rows - 1)), "393",
                                      "10", "10"};
    lines.insert(lines.end(), frames.begin(), frames.end());
    WriteTemplate(0, TemplateText(lines));
    WriteSettings(settings_);
    OpenForm();
    ShowForm();
    ActivateForm();
    return Form();
  }
  // Row k as its frame line, without rules and tail.
  std::string Line(int k) const {
    // Reads the block and not the grid's text, so an edit that shows in a cell but never reaches
    // the worker's data fails.
    const TMessageSlot& slot = block_.Messages[k];
    TFrameContent frame = FrameOf(slot);
    frame.Rules = {};
    return FrameLineText(FrameWith(frame, slot.Enabled.load() != 0, ""));
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (int k = 0; k < block_.MessageCount; ++k) lines.push_back(Line(k));
    return lines;
  }
  // In the coordinates of the grid's viewport, which is why the mouse events go there and not to
  // the grid itself.
  QPoint CellCenter(int col, int row) { return Form().StringGrid1->CellRect(col, row).center(); }
  void DoubleClick(int col, int row) {
    QTest::mouseDClick(Form().StringGrid1->viewport(), Qt::LeftButton, {}, CellCenter(col, row));
  }
  // The first call sets the start of the selection, and the second, with true, stretches it to the
  // last row.
  void Select(int first, int last) {
    Form().StringGrid1->SelectRow(first);
    Form().StringGrid1->SelectRow(last, true);
  }
  // The table as it stands, in the size and order the window shows it.
  void ExpectRows(const std::vector<std::string>& lines) {
    EXPECT_EQ(Lines(), lines);
    // An empty table still shows one grid row, hence at least 1 here, while it has no row boxes at
    // all.
    EXPECT_EQ(Form().StringGrid1->RowCount(), std::max<int>(static_cast<int>(lines.size()), 1));
    ASSERT_EQ(Form().RowBoxes().size(), lines.size());
    // A frame line begins with its enabled flag, so its first character tells what the box must
    // show.
    for (std::size_t k = 0; k < lines.size(); ++k)
      EXPECT_EQ(Form().RowBoxes()[k]->isChecked(), lines[k][0] == '1') << k;
  }

  // Selects template 0. A test that wants another port changes this before it calls OpenWith,
  // which writes it to disk.
  std::string settings_ = "COM1\r\n0\r\n0\r\n0\r\n0\r\n";
};

// Periods of 100, 200 and 1000 ms in hex; one frame is disabled, and one has a 29-bit identifier
// and no data, written as "--".
const std::vector<std::string> kThree = {"1 0064 00000100 11 22 33", "0 00C8 000001A0 01 02",
                                         "1 03E8 80012345 --"};

// Two digits make a byte. Tab stores it and goes on to the next cell, Enter stores it and closes
// the editor, Escape closes it without storing.
TEST_F(FrameEdit, TheByteEditorTakesTwoDigitsAndMovesFromByteToByte) {
  struct TCase {
    int Byte;  // the cell double-clicked
    const char* Keys;
    const char* Want;  // row 0 afterwards
  };
  // In the keys \x1b is Escape and \x7f is Delete. Typing into byte 5 of a frame with 3 bytes
  // fills bytes 3 and 4 with 00, which gives a length of 6. Delete on the last byte shortens the
  // frame and ends the edit. In "A\nB\n" the first Enter is not accepted, so B completes AB.
  const TCase cases[] = {
      {1, "ab\n", "1 0064 00000100 11 AB 33"},
      {1, "ab\x1b", "1 0064 00000100 11 22 33"},
      {0, "AA\tBB\tCC\n", "1 0064 00000100 AA BB CC"},
      {1, "\t\t44\n", "1 0064 00000100 11 22 33 44"},  // Tab over bytes left as they are
      {5, "77\n", "1 0064 00000100 11 22 33 00 00 77"},
      {7, "88\t", "1 0064 00000100 11 22 33 00 00 00 00 88"},  // past the last cell: done
      {2, "\x7f", "1 0064 00000100 11 22"},
      {1, "\x7f\n", "1 0064 00000100 11 22 33"},  // not the last byte: Delete only clears the text
      {1, "A\nB\n", "1 0064 00000100 11 AB 33"},  // one digit is not a byte yet
      {3, "\n", "1 0064 00000100 11 22 33"},     // nothing typed beyond the length: nothing added
  };
  TForm1& f = OpenWith(kThree);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Keys);
    f.Button4Click();  // the table as the file has it
    DoubleClick(kFirstByteColumn + c.Byte, 0);
    ASSERT_TRUE(f.ByteEditor1->IsOpen());
    EXPECT_EQ(f.ByteEditor1->geometry(), f.StringGrid1->CellRect(kFirstByteColumn + c.Byte, 0));
    TypeKeys(f.ByteEditor1, c.Keys);
    // The editor must be closed after every key sequence, since the next case reloads the table
    // and opens it on another cell.
    EXPECT_FALSE(f.ByteEditor1->IsOpen());
    EXPECT_EQ(Line(0), c.Want);
    EXPECT_EQ(Line(1), kThree[1]);
    EXPECT_EQ(f.StringGrid1->Row(), 0);
  }
  EXPECT_TRUE(boxes_.Texts().empty());
}

TEST_F(FrameEdit, F2AndTypingOnTheMarkedCellStartTheEdit) {
  TForm1& f = OpenWith(kThree);
  f.StringGrid1->setFocus();
  // Nothing is marked at first, so the first Down goes to row 0 and the second to row 1.
  QTest::keyClick(f.StringGrid1, Qt::Key_Down);  // row 0, byte 0 marked
  QTest::keyClick(f.StringGrid1, Qt::Key_Down);
  QTest::keyClick(f.StringGrid1, Qt::Key_Right);
  ASSERT_EQ(f.StringGrid1->Row(), 1);
  ASSERT_EQ(f.StringGrid1->Col(), kFirstByteColumn + 1);
  QTest::keyClick(f.StringGrid1, Qt::Key_F2);
  ASSERT_TRUE(f.ByteEditor1->IsOpen());
  // F2 shows the byte as it is, and the digits typed next replace it; they are not appended.
  EXPECT_EQ(f.ByteEditor1->text(), "02");
  TypeKeys(f.ByteEditor1, "5a\n");
  EXPECT_EQ(Line(1), "0 00C8 000001A0 01 5A");
  // Typing a digit on the marked cell opens the editor with it.
  QTest::keyClicks(f.StringGrid1, "c");
  ASSERT_TRUE(f.ByteEditor1->IsOpen());
  // The "c" that opened the editor already counts as the first digit, so "3" completes C3.
  TypeKeys(f.ByteEditor1, "3\n");
  EXPECT_EQ(Line(1), "0 00C8 000001A0 01 C3");
  // Letters that are no digits do nothing.
  QTest::keyClicks(f.StringGrid1, "x");
  EXPECT_FALSE(f.ByteEditor1->IsOpen());
}

// The editor belongs to a frame's byte and not to a place on the screen: scrolling moves it along,
// and what was typed so far is kept.
TEST_F(FrameEdit, TheByteEditorStaysOnItsCellAndGoesOnLoad) {
  std::vector<std::string> frames;
  for (int k = 0; k < 6; ++k) frames.push_back("1 0064 0000010" + std::to_string(k) + " 11 22 33");
  // Three visible rows for six frames, so the top row can go up to 3 and push row 2 out of view.
  TForm1& f = OpenWith(frames, 3);
  DoubleClick(kFirstByteColumn + 1, 2);
  ASSERT_TRUE(f.ByteEditor1->IsOpen());
  // Half a byte, left unfinished on purpose: the second digit comes after the scrolling, and 99
  // proves that the first one survived.
  QTest::keyClicks(f.ByteEditor1, "9");
  f.StringGrid1->SetTopRow(1);
  EXPECT_EQ(f.ByteEditor1->geometry(), f.StringGrid1->CellRect(kFirstByteColumn + 1, 2));
  f.StringGrid1->SetTopRow(3);  // its row out of view: out of sight, still open
  EXPECT_LT(f.ByteEditor1->geometry().bottom(), 0);
  HandleEventsFor(std::chrono::milliseconds(300));  // repaints
  f.StringGrid1->SetTopRow(2);
  ASSERT_TRUE(f.ByteEditor1->IsOpen());
  EXPECT_EQ(f.ByteEditor1->geometry(), f.StringGrid1->CellRect(kFirstByteColumn + 1, 2));
  TypeKeys(f.ByteEditor1, "9\n");
  EXPECT_EQ(Line(2), "1 0064 00000102 11 99 33");

  // LOAD takes the editor away with the table it was editing.
  DoubleClick(kFirstByteColumn, 2);
  QTest::keyClicks(f.ByteEditor1, "7");
  f.Button4Click();
  EXPECT_FALSE(f.ByteEditor1->IsOpen());
  EXPECT_FALSE(f.ByteEditor1->isVisible());
  // These keys go to the closed editor. The earlier 7 and this one would make 77 if the edit were
  // still alive.
  TypeKeys(f.ByteEditor1, "7\n");
  EXPECT_EQ(Line(2), "1 0064 00000102 11 22 33");
  EXPECT_TRUE(boxes_.Texts().empty());
}

TEST_F(FrameEdit, TheLastByteOfARuleStays) {
  // The spaces part the data bytes from the rule. The counter lies in byte 1, the last of the two.
  TForm1& f = OpenWith({std::string("1 000A 00000100 00 11").append(20, ' ') + "counter=1.0/4"});
  DoubleClick(kFirstByteColumn + 1, 0);
  // Deleting would leave byte 0 alone and the counter outside the frame, so the edit is refused
  // and both bytes stay.
  TypeKeys(f.ByteEditor1, "\x7f");
  EXPECT_EQ(boxes_.Texts(), std::vector<QString>{
                                "The byte stays: the counter's byte 1 lies beyond the frame's 1 data byte."});
  EXPECT_EQ(Line(0), "1 000A 00000100 00 11");
}

TEST_F(FrameEdit, TheDialogShowsAFrameAndAppliesItAtOnce) {
  TForm1& f = OpenWith(kThree);
  // The checks inside the callback run only if the dialog opens; the flag keeps the test from
  // passing when it does not.
  bool seen = false;
  // Registered first, because the double-click does not return until the dialog has closed.
  WhenModal<TFrameDialog>(&f, [&](TFrameDialog& d) {
    seen = true;
    EXPECT_EQ(d.IdEdit->text(), "1A0");
    EXPECT_FALSE(d.ExtendedBox->isChecked());
    EXPECT_EQ(d.PeriodEdit->value(), 200);
    EXPECT_EQ(d.DataEdit->text(), "01 02");
    EXPECT_FALSE(d.EnabledBox->isChecked());
    EXPECT_EQ(d.RulesEdit->text(), "");
    // The identifier and the 29-bit box go together into the slot: 123 with the box ticked becomes
    // 80000123. The period of 250 ms set below becomes 00FA.
    d.IdEdit->setText("123");
    d.ExtendedBox->setChecked(true);
    d.PeriodEdit->setValue(250);
    d.DataEdit->setText("00 00 11 22");
    d.EnabledBox->setChecked(true);
    d.RulesEdit->setText("counter=1.0/4:0-14 checksum=0:crc8h2f@1234");
    d.accept();
  });
  DoubleClick(2, 1);  // on the identifier
  ASSERT_TRUE(seen);
  ExpectRows({kThree[0], "1 00FA 80000123 00 00 11 22", kThree[2]});
  EXPECT_EQ(block_.Messages[1].Enabled.load(), 1);
  // The slot keeps the rules packed in one value, so they are unpacked to compare them field by
  // field.
  EXPECT_EQ(UnpackRules(block_.Messages[1].Rules.load()),
            (TFrameRules{{true, 1, 0, 4, 0, 14, 1}, {TChecksumAlg::Crc8H2F, 0, true, 0x1234}}));
  // The period, which has no column, and the rules show in the row's tooltip.
  QWidget* view = f.StringGrid1->viewport();
  // The tooltip event is sent directly, so the test need not let the mouse rest over the cell.
  QHelpEvent hint(QEvent::ToolTip, CellCenter(5, 1), view->mapToGlobal(CellCenter(5, 1)));
  QApplication::sendEvent(view, &hint);
  EXPECT_EQ(QToolTip::text(), "Period: 250 ms\nRules: counter=1.0/4:0-14 checksum=0:crc8h2f@1234");
  QToolTip::hideText();

  // Enter on a row opens it too; Cancel changes nothing.
  seen = false;
  WhenModal<TFrameDialog>(&f, [&](TFrameDialog& d) {
    seen = true;
    // A 29-bit identifier is shown with all eight digits and without the marking bit; the 11-bit
    // one above had three.
    EXPECT_EQ(d.IdEdit->text(), "00000123");
    d.DataEdit->setText("FF");
    d.reject();
  });
  ActivateForm();  // again, after the dialog
  f.StringGrid1->setFocus();
  QTest::keyClick(f.StringGrid1, Qt::Key_Return);
  ASSERT_TRUE(seen);
  EXPECT_EQ(Line(1), "1 00FA 80000123 00 00 11 22");
  EXPECT_TRUE(boxes_.Texts().empty());
}

// All the cases run in one open dialog: a refused accept must leave it usable, with the message of
// the latest attempt and not of an earlier one.
TEST_F(FrameEdit, TheDialogRefusesWithItsMessageAndStaysOpen) {
  struct TCase {
    const char* Id;
    bool Extended;
    const char* Data;
    const char* Rules;
    const char* Message;
  };
  const TCase cases[] = {
      {"800", false, "11", "", "An 11-bit identifier goes up to 7FF; 800 needs the 29-bit box."},
      {"XYZ", true, "11", "", "The identifier \"XYZ\" is not a hexadecimal number of up to 8 digits."},
      {"100", false, "11 22 33 44 55 66 77 88 99", "", "\"11 22 33 44 55 66 77 88 99\" is 9 data bytes; a classic frame holds at most 8 (a CAN FD frame up to 64)."},
      {"100", false, "11", "counter=1.0/4", "Rules: the counter's byte 1 lies beyond the frame's 1 data byte."},
      {"100", false, "11 22", "checksum=1:crc9", "Rules: the rule \"checksum=1:crc9\": the algorithm \"crc9\" is not one of xor, sum, crc8, crc8h2f, crc16ccitt, crc32p4."},
  };
  TForm1& f = OpenWith(kThree);
  bool seen = false;
  WhenModal<TFrameDialog>(&f, [&](TFrameDialog& d) {
    seen = true;
    for (const TCase& c : cases) {
      d.IdEdit->setText(c.Id);
      d.ExtendedBox->setChecked(c.Extended);
      d.DataEdit->setText(c.Data);
      d.RulesEdit->setText(c.Rules);
      // The call does not close the dialog when a field is refused, so the loop can go on to the
      // next case.
      d.accept();
      EXPECT_TRUE(d.isVisible()) << c.Message;
      EXPECT_EQ(d.MessageLabel->text(), c.Message);
      EXPECT_EQ(Line(0), kThree[0]) << "nothing applied yet";
    }
    // Put right, the same dialog goes through.
    d.ExtendedBox->setChecked(true);
    // The 800 refused as an 11-bit identifier is taken with the box ticked. The data field still
    // holds "11 22" from the last case, which is why the row ends up with two bytes.
    d.IdEdit->setText("800");
    d.RulesEdit->setText("");
    d.accept();
  });
  Select(0, 0);
  f.EditFrame1->trigger();
  ASSERT_TRUE(seen);
  EXPECT_EQ(Line(0), "1 0064 80000800 11 22");
  EXPECT_EQ(UnpackRules(block_.Messages[0].Rules.load()).Checksum.Alg, TChecksumAlg::None);
}

TEST_F(FrameEdit, KeysAddDuplicateAndDeleteFrames) {
  TForm1& f = OpenWith(kThree);
  f.StringGrid1->setFocus();
  Select(0, 0);
  // The new frame goes below the selected row and becomes the selected one.
  QTest::keyClick(f.StringGrid1, Qt::Key_Insert);
  // A new frame is disabled, has a period of 100 ms, identifier 0 and no data, so adding it sends
  // nothing yet.
  const std::string added = "0 0064 00000000 --";
  ExpectRows({kThree[0], added, kThree[1], kThree[2]});
  EXPECT_EQ(f.StringGrid1->Row(), 1);
  // Copies go after the last selected row as a block: rows 2 and 3 become rows 4 and 5, which are
  // then selected.
  Select(2, 3);
  QTest::keyClick(f.StringGrid1, Qt::Key_D, Qt::ControlModifier);
  ExpectRows({kThree[0], added, kThree[1], kThree[2], kThree[1], kThree[2]});
  EXPECT_EQ(f.StringGrid1->SelectionFirst(), 4);
  EXPECT_EQ(f.StringGrid1->SelectionLast(), 5);
  // Removes the original first frame and the one added, so that just the two frames and their
  // copies remain.
  Select(0, 1);
  QTest::keyClick(f.StringGrid1, Qt::Key_Delete);
  ExpectRows({kThree[1], kThree[2], kThree[1], kThree[2]});
  Select(0, 3);
  f.DeleteFrame1->trigger();
  ExpectRows({});
  // With no rows left there is no current row either, which the grid reports as -1.
  EXPECT_EQ(f.StringGrid1->Row(), -1);
  // An empty table takes a frame too.
  f.AddFrame1->trigger();
  ExpectRows({added});
  EXPECT_TRUE(boxes_.Texts().empty());
}

TEST_F(FrameEdit, ARightClickSelectsTheRowAndOffersTheMenu) {
  TForm1& f = OpenWith(kThree);
  QWidget* view = f.StringGrid1->viewport();
  const QPoint at = CellCenter(2, 1);
  QTest::mousePress(view, Qt::RightButton, {}, at);
  QContextMenuEvent menu(QContextMenuEvent::Mouse, at, view->mapToGlobal(at));
  QApplication::sendEvent(view, &menu);
  ASSERT_TRUE(WaitUntil([&] { return f.PopupMenu1->isVisible(); }));
  EXPECT_EQ(f.StringGrid1->Row(), 1);
  QStringList items;
  for (const QAction* a : f.PopupMenu1->actions())
    if (!a->isSeparator()) items << a->text() + (a->isEnabled() ? "" : " (off)");
  EXPECT_EQ(items, QStringList({"Edit frame…", "Edit byte", "Signals…", "Bus view…", "Add frame", "Duplicate frame",
                                "Delete frame", "Copy", "Paste", "Save template", "Save as new template…",
                                "New template from a recording…", "New template from a database…", "CAN log format",
                                "Precise timing (spins a core)", "Receive the bus"}));
  f.PopupMenu1->hide();

  // Below the last frame there is nothing to edit, copy or delete.
  f.StringGrid1->SelectRow(-1);
  QApplication::sendEvent(view, &menu);
  ASSERT_TRUE(WaitUntil([&] { return f.PopupMenu1->isVisible(); }));
  for (QAction* a : {f.EditFrame1, f.EditByte1, f.DuplicateFrame1, f.DeleteFrame1, f.Copy1})
    EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
  EXPECT_TRUE(f.AddFrame1->isEnabled());
  f.PopupMenu1->hide();
}

TEST_F(FrameEdit, CopyThenPasteGivesTheSameFrames) {
  TForm1& f = OpenWith({"1 000A 00000100 00 00 11 22 33 44 55 66  counter=1.0/4:0-14 checksum=0:crc8h2f@1234 ECU A",
                        kThree[1], kThree[2]});
  f.StringGrid1->setFocus();
  Select(0, 2);
  QTest::keyClick(f.StringGrid1, Qt::Key_C, Qt::ControlModifier);
  const QString copied = QGuiApplication::clipboard()->text();
  EXPECT_EQ(copied.toStdString(),
            "1 000A 00000100 00 00 11 22 33 44 55 66  counter=1.0/4:0-14 checksum=0:crc8h2f@1234 ECU A\n" +
                kThree[1] + "\n" + kThree[2] + "\n");
  const std::vector<std::string> before = Lines();
  // Pasting goes below the selection. With the last row selected, the table becomes the same three
  // frames twice.
  Select(2, 2);
  QTest::keyClick(f.StringGrid1, Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(block_.MessageCount, 6);
  std::vector<std::string> twice = before;
  twice.insert(twice.end(), before.begin(), before.end());
  ExpectRows(twice);
  // The lines compared above leave the rules out, so these are checked in the slots.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(block_.Messages[k + 3].Rules.load(), block_.Messages[k].Rules.load()) << k;
  // The pasted rows, copied again, read as the first copy.
  EXPECT_EQ(f.StringGrid1->SelectionFirst(), 3);
  EXPECT_EQ(f.StringGrid1->SelectionLast(), 5);
  // The copy includes the rules and the text behind them, "ECU A", so an equal clipboard shows
  // that pasting lost neither.
  f.Copy1->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), copied);
  EXPECT_TRUE(boxes_.Texts().empty());
}

TEST_F(FrameEdit, PasteRefusesTextThatIsNotFrameLines) {
  TForm1& f = OpenWith(kThree);
  QGuiApplication::clipboard()->setText("1 0064 00000100 11\n\nnot a frame line, just text\n");
  Select(0, 0);
  f.Paste1->trigger();
  ASSERT_EQ(boxes_.Texts().size(), 1u);
  EXPECT_TRUE(boxes_.Texts()[0].startsWith("Pasted line 3: ")) << boxes_.Texts()[0].toStdString();
  EXPECT_TRUE(boxes_.Texts()[0].endsWith("; nothing was pasted.")) << boxes_.Texts()[0].toStdString();
  ExpectRows(kThree);
}

// Edits that keep the number of frames are allowed during a run; those that change it are refused
// until the run has ended.
TEST_F(FrameEdit, DuringARunOnlyFramesChangeNotTheirNumber) {
  // A port that cannot open keeps the run wanted: the worker retries.
  settings_ = (Folder() / "no-such-port").string() + "\r\n0\r\n0\r\n0\r\n0\r\n";
  TForm1& f = OpenWith(kThree);
  ASSERT_TRUE(WorkerAlive());
  f.Button1->click();
  // The actions are switched off by the status tick and not by the click on Start itself.
  ASSERT_TRUE(WaitUntil([&] { return !f.AddFrame1->isEnabled(); })) << "the first status tick of the run";
  Select(0, 0);
  for (QAction* a : {f.AddFrame1, f.DuplicateFrame1, f.DeleteFrame1, f.Paste1, f.NewTemplateFromRecording1})
    EXPECT_FALSE(a->isEnabled());
  for (QAction* a : {f.EditFrame1, f.EditByte1, f.Copy1, f.SaveTemplate1, f.SaveAsNewTemplate1})
    EXPECT_TRUE(a->isEnabled());

  // Reached anyway, each is refused with its message and changes nothing.
  QGuiApplication::clipboard()->setText(QString::fromStdString(kThree[0]));
  // Called as plain methods, since trigger() on a disabled action would not reach the handler and
  // its own check.
  for (void (TForm1::*handler)() : {&TForm1::AddFrame1Click, &TForm1::DuplicateFrame1Click,
                                    &TForm1::DeleteFrame1Click, &TForm1::Paste1Click}) {
    boxes_.Clear();
    (f.*handler)();
    EXPECT_EQ(boxes_.Texts(), std::vector<QString>{"Frames are added, duplicated, pasted and deleted only while no "
                                                   "run is active: press Stop first."});
    ExpectRows(kThree);
  }
  // One frame changes while the run goes on.
  DoubleClick(kFirstByteColumn, 0);
  TypeKeys(f.ByteEditor1, "EE\n");
  EXPECT_EQ(Line(0), "1 0064 00000100 EE 22 33");

  // Once the run has ended, the table may grow again.
  f.Button2->click();
  // Pressing Stop is not enough: the actions come back after the worker has ended the run and a
  // tick has noticed it.
  ASSERT_TRUE(WaitUntil([&] { return f.AddFrame1->isEnabled(); }));
  f.AddFrame1->trigger();
  EXPECT_EQ(block_.MessageCount, 4);
}

}  // namespace
