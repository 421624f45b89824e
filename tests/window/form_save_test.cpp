// Saving the table from the window: "Save template" and the close write
// edited, added and deleted frames into the loaded template and leave every
// other line where it was; "Save as new template…" makes the lowest free
// number and makes it the loaded template; a file that cannot be written
// loses nothing.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputDialog>

#include "byte_editor.h"
#include "drop_down_combo_box.h"
#include "form_fixture.h"
#include "grid_text.h"

namespace fs = std::filesystem;

namespace {

// Each test drives the window's own actions and compares the template files byte for byte. The
// helpers work on the form that the fixture holds, so Open comes before the others, and a test's
// templates are written before Open.
class FormSave : public TFormFixture {
 protected:
  // The third settings line is the number of the loaded template: 0 here, so a template 0 written
  // beforehand is loaded at once. The window is made active because one save goes through the
  // keyboard shortcut.
  TForm1& Open(const std::string& settings = "COM1\r\n0\r\n0\r\n0\r\n0\r\n") {
    WriteSettings(settings);
    OpenForm();
    ShowForm();
    ActivateForm();
    return Form();
  }
  // byte counts from 0, and the added Enter commits the cell: EditByte(0, 1, "ab") turns 11 22 33
  // into 11 AB 33.
  void EditByte(int row, int byte, const char* digits) {
    Form().StringGrid1->SelectRow(row);
    Form().StringGrid1->SetCol(kFirstByteColumn + byte);
    Form().EditByte1->trigger();
    TypeKeys(Form().ByteEditor1, std::string(digits) + "\n");
  }
  // Lines 1 to 7 as the window stands now.
  std::vector<std::string> Head(const std::string& title, int height) {
    // The position is read from the live window, y before x, since it need not stand where the
    // template put it. Call this while the form is open.
    const TForm1& f = Form();
    return {title, "500000", "4", "2", std::to_string(height), "393", std::to_string(f.y()), std::to_string(f.x())};
  }
  // Every row, tails included, as Copy gives them.
  std::string CopiedTable() {
    // The second SelectRow extends the selection from row 0 to the last row. The table needs at
    // least one row, and the clipboard's text is replaced.
    Form().StringGrid1->SelectRow(0);
    Form().StringGrid1->SelectRow(block_.MessageCount - 1, true);
    Form().Copy1->trigger();
    return QGuiApplication::clipboard()->text().toStdString();
  }
  void SaveAsNew(const QString& title) {
    // The watch is set before the action is triggered, because the dialog has to be answered while
    // it is up; the files can be checked once trigger returns.
    WhenModal<QInputDialog>(&Form(), [title](QInputDialog& d) {
      d.setTextValue(title);
      d.accept();
    });
    Form().SaveAsNewTemplate1->trigger();
  }
};

std::string Lines(std::vector<std::string> head, const std::vector<std::string>& frames) {
  head.insert(head.end(), frames.begin(), frames.end());
  return TemplateText(head);
}

// Two data bytes, then 18 blanks for the six absent bytes at three characters each, then a tail
// that a save has to keep.
const std::string kRuled = std::string("0 00C8 000001A0 01 02").append(18, ' ') + "counter=0.0/4 ECU B";

TEST_F(FormSave, SaveWritesEditedAddedAndDeletedFramesAndReloadsTheSameTable) {
  WriteTemplate(0, Lines({"Saved", "500000", "4", "2", "238", "393", "10", "10"},
                         {"1 0064 00000100 11 22 33", "", "group two", kRuled, "1 03E8 00000300 --", "",
                          "end of frames"}));
  TForm1& f = Open();
  ASSERT_EQ(block_.MessageCount, 3);
  EditByte(0, 1, "ab");
  // The new frame lands below row 0 and pushes the others down: row 3 is now 00000300, and once
  // that is deleted, row 2 is the kRuled frame.
  f.StringGrid1->SelectRow(0);
  f.AddFrame1->trigger();
  f.StringGrid1->SelectRow(3);
  f.DeleteFrame1->trigger();
  f.RowBoxes()[2]->setChecked(true);
  const std::string table = CopiedTable();

  QTest::keyClick(&f, Qt::Key_S, Qt::ControlModifier);
  // Only the deleted frame's own line goes; the blank line after it stays. Ticking the kRuled
  // frame changes its first character from 0 to 1 and leaves padding and tail alone.
  const std::string saved = Lines(Head("Saved", 238), {"1 0064 00000100 11 AB 33", "0 0064 00000000 --", "",
                                                       "group two", "1" + kRuled.substr(1), "", "end of frames"});
  EXPECT_EQ(ReadBytes(TemplatePath(0)), saved);

  // Loads the template again, so the equal copy shows that the file holds all that the table held.
  f.Button4Click();
  EXPECT_EQ(CopiedTable(), table);
  ASSERT_EQ(f.RowBoxes().size(), 3u);
  EXPECT_TRUE(f.RowBoxes()[2]->isChecked());
  // The close writes the same file again.
  CloseForm();
  EXPECT_EQ(ReadBytes(TemplatePath(0)), saved);
  EXPECT_TRUE(boxes_.Texts().empty()) << boxes_.Texts().front().toStdString();
}

TEST_F(FormSave, FramesMadeWithoutATemplateGoIntoANewOne) {
  TForm1& f = Open();
  f.AddFrame1->trigger();
  f.SaveTemplate1->trigger();
  EXPECT_EQ(boxes_.Texts(), std::vector<QString>{"No template is loaded: \"Save as new template…\" writes these "
                                                 "frames into a new one."});
  SaveAsNew("Mine");
  EXPECT_EQ(ReadBytes(TemplatePath(0)), Lines(Head("Mine", 200), {"0 0064 00000000 --"}));
  EXPECT_EQ(f.ComboBox5->count(), 1);
  EXPECT_EQ(f.ComboBox5->currentIndex(), 0);
  EXPECT_EQ(f.ComboBox5->itemText(0), "Mine");
  // Still the one box from the refused save: saving as new raised none.
  EXPECT_EQ(boxes_.Texts().size(), 1u);
}

TEST_F(FormSave, SaveAsNewTakesTheLowestFreeNumberAndBecomesTheLoadedTemplate) {
  WriteTemplate(0, Lines({"Zero", "500000", "4", "2", "200", "393", "10", "10"}, {"1 0064 00000100 11 22 33"}));
  WriteTemplate(2, Lines({"Two", "250000", "4", "2", "200", "393", "10", "10"}, {"1 0064 00000200 44"}));
  const std::string zero = ReadBytes(TemplatePath(0));
  TForm1& f = Open();
  // Templates 0 and 2 make three entries: the free number 1 has a place in the list too, so an
  // entry's index is its template's number.
  ASSERT_EQ(f.ComboBox5->count(), 3);
  EditByte(0, 0, "EE");

  // Cancelled: nothing is written.
  WhenModal<QInputDialog>(&Form(), [](QInputDialog& d) {
    EXPECT_EQ(d.textValue(), "Zero") << "the loaded template's title to start from";
    d.reject();
  });
  f.SaveAsNewTemplate1->trigger();
  EXPECT_FALSE(fs::exists(TemplatePath(1)));

  SaveAsNew("Copy of zero");
  EXPECT_EQ(ReadBytes(TemplatePath(1)), Lines(Head("Copy of zero", 200), {"1 0064 00000100 EE 22 33"}));
  EXPECT_EQ(ReadBytes(TemplatePath(0)), zero);
  // The new template fills the gap at 1, so the list does not grow.
  EXPECT_EQ(f.ComboBox5->count(), 3);
  EXPECT_EQ(f.ComboBox5->itemText(1), "Copy of zero");
  EXPECT_EQ(f.ComboBox5->currentIndex(), 1);

  // From now on the saves go into the new template.
  EditByte(0, 1, "DD");
  f.SaveTemplate1->trigger();
  EXPECT_EQ(ReadBytes(TemplatePath(1)), Lines(Head("Copy of zero", 200), {"1 0064 00000100 EE DD 33"}));
  EXPECT_EQ(ReadBytes(TemplatePath(0)), zero);
  CloseForm();
  // The third line now names template 1, so the next start loads the copy.
  EXPECT_EQ(ReadBytes(SettingsPath()), "COM1\r\n0\r\n1\r\n0\r\n0\r\n");
  EXPECT_TRUE(boxes_.Texts().empty());
}

TEST_F(FormSave, AnUnwritableTemplateGivesTheErrorBoxAndLosesNothing) {
  const std::string text = Lines({"Zero", "500000", "4", "2", "200", "393", "10", "10"}, {"1 0064 00000100 11"});
  WriteTemplate(0, text);
  TForm1& f = Open();
  EditByte(0, 0, "EE");
  // Only writing is to fail: the bits for others let a user who does not own the folder still
  // enter it and read the files.
  fs::permissions(Folder(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(Folder() / "TEMPLATES", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                              fs::perms::others_exec);
  fs::permissions(TemplatePath(0), fs::perms::owner_read | fs::perms::others_read);
  {
    // Root would write in spite of the permission bits, so its rights are dropped for this block
    // alone and are back for the checks below.
    const TAsOrdinaryUser user;
    if (!user.Ok()) GTEST_SKIP() << "cannot drop root's access rights";
    f.SaveTemplate1->trigger();
    SaveAsNew("New");
  }
  EXPECT_EQ(boxes_.Texts(), (std::vector<QString>{
                                "Template 0.ini: File access denied.",
                                QString::fromStdString("Template " + TemplatePath(1).string() + ": File access denied."),
                            }));
  // Neither failure leaves a trace: the old file is whole, there is no partial new one, and
  // template 0 is still the loaded one.
  EXPECT_EQ(ReadBytes(TemplatePath(0)), text);
  EXPECT_FALSE(fs::exists(TemplatePath(1)));
  EXPECT_EQ(f.ComboBox5->count(), 1);
  EXPECT_EQ(f.ComboBox5->currentIndex(), 0);
  EXPECT_EQ(block_.Messages[0].Data[0].load(), 0xEE) << "the edit is still in the table";

  // Once the file may be written again, the same save goes through.
  fs::permissions(Folder() / "TEMPLATES", fs::perms::owner_all, fs::perm_options::add);
  fs::permissions(TemplatePath(0), fs::perms::owner_write, fs::perm_options::add);
  f.SaveTemplate1->trigger();
  // The edit made before the failed saves reaches the file without being typed again.
  EXPECT_EQ(ReadBytes(TemplatePath(0)), Lines(Head("Zero", 200), {"1 0064 00000100 EE"}));
  EXPECT_EQ(boxes_.Texts().size(), 2u);
}

}  // namespace
