// Frames added in the window while no template is loaded belong to no
// file: the close offers to keep them in a new template, and a session
// that ends with nobody to ask keeps them unasked.

#include <gtest/gtest.h>

#include <QAction>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include "form_fixture.h"

namespace fs = std::filesystem;

namespace {

class UnsavedFrames : public TFormFixture {
 protected:
  TForm1& OpenEmpty() {
    WriteSettings("COM1\r\n0\r\n-1\r\n0\r\n0\r\n");
    OpenForm();
    ShowForm();
    EXPECT_EQ(Form().ComboBox5->count(), 0);
    Form().AddFrame1->trigger();
    Form().AddFrame1->trigger();
    EXPECT_EQ(block_.MessageCount, 2);
    return Form();
  }
  // Answers the question of the close with `button`, once it comes.
  void Answer(QMessageBox::StandardButton button, QString* text = nullptr) {
    WhenModal<QMessageBox>(&Form(), [button, text](QMessageBox& box) {
      if (text) *text = box.text();
      box.button(button)->click();
    });
  }
  bool TemplateWritten() const { return fs::exists(Folder() / "TEMPLATES" / "0.ini"); }
};

TEST_F(UnsavedFrames, CancelKeepsTheWindowOpenWithItsFrames) {
  TForm1& f = OpenEmpty();
  QString question;
  Answer(QMessageBox::Cancel, &question);
  EXPECT_FALSE(f.close());
  EXPECT_EQ(question, "The 2 frames in the grid belong to no template. Save them as a new template before the window "
                      "closes?");
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(block_.MessageCount, 2);
  EXPECT_EQ(block_.Command.load(), cmdAlive) << "the worker goes on";
  Answer(QMessageBox::Discard);
  EXPECT_TRUE(f.close());
  EXPECT_FALSE(TemplateWritten());
  EXPECT_EQ(block_.Command.load(), stWorkerDone);
}

TEST_F(UnsavedFrames, SaveWritesThemIntoANewTemplateAndCloses) {
  TForm1& f = OpenEmpty();
  Answer(QMessageBox::Save);
  WhenModal<QInputDialog>(&f, [](QInputDialog& d) {
    d.setTextValue("Typed before the close");
    d.accept();
  });
  EXPECT_TRUE(f.close());
  ASSERT_TRUE(TemplateWritten());
  const std::string text = ReadBytes(Folder() / "TEMPLATES" / "0.ini");
  EXPECT_EQ(text.rfind("Typed before the close\r\n", 0), 0u) << text;
  EXPECT_NE(text.find("\r\n0 0064 00000000 --\r\n0 0064 00000000 --\r\n"), std::string::npos) << text;
  EXPECT_EQ(ReadBytes(SettingsPath()).substr(0, 12), "COM1\r\n0\r\n0\r\n") << "and it is the one to load next";
}

TEST_F(UnsavedFrames, ATitleNotGivenKeepsTheWindowOpen) {
  TForm1& f = OpenEmpty();
  Answer(QMessageBox::Save);
  WhenModal<QInputDialog>(&f, [](QInputDialog& d) { d.reject(); });
  EXPECT_FALSE(f.close());
  EXPECT_FALSE(TemplateWritten());
  EXPECT_EQ(block_.MessageCount, 2);
  Answer(QMessageBox::Discard);
  EXPECT_TRUE(f.close());
}

TEST_F(UnsavedFrames, AClosingSessionKeepsThemUnasked) {
  TForm1& f = OpenEmpty();
  f.CloseUnattended();
  EXPECT_FALSE(f.isVisible());
  ASSERT_TRUE(TemplateWritten());
  EXPECT_EQ(ReadBytes(Folder() / "TEMPLATES" / "0.ini").rfind("Frames kept at the close of 20", 0), 0u);
  EXPECT_TRUE(boxes_.Texts().empty());
}

TEST_F(UnsavedFrames, NoQuestionWithoutFramesOrWithATemplate) {
  WriteSettings("COM1\r\n0\r\n-1\r\n0\r\n0\r\n");
  TForm1& f = OpenForm();
  ShowForm();
  EXPECT_TRUE(f.close()) << "an empty grid loses nothing";
  CloseForm();
  WriteTemplate(0, TemplateText({"T", "500000", "4", "2", "200", "393", "10", "10", "1 0064 00000100 11"}));
  WriteSettings("COM1\r\n0\r\n0\r\n0\r\n0\r\n");
  TForm1& g = OpenForm();
  ShowForm();
  g.AddFrame1->trigger();
  EXPECT_TRUE(g.close()) << "added frames go into the loaded template";
  EXPECT_NE(ReadBytes(TemplatePath(0)).find("0 0064 00000000 --"), std::string::npos);
}

}  // namespace
