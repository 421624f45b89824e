// "New template from a recording…": a recording picked in the file dialog
// becomes the next free template, loaded with its living frames; the table
// it replaces is kept in its own template first; a recording that cannot
// be read, a run going on, or frames that belong to no template change
// nothing.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "drop_down_combo_box.h"
#include "form_fixture.h"
#include "recording_makers.h"
#include "template_from_recording.h"
#include "text_lines.h"

namespace fs = std::filesystem;

namespace {

using TBytes = std::vector<uint8_t>;

const std::string kZero = TemplateText({"Zero", "500000", "4", "2", "200", "393", "10", "10", "1 0064 00000100 11 22 33"});

// Half a minute of a frame with a counter in byte 0 and a crc8h2f checksum
// in byte 1, every 10 ms, and one seen once.
std::string Recording() {
  return CandumpText(Merged({
      FramesWithGaps(0x0C4, 0, {10}, 3000,
                     [](int n) {
                       uint8_t data[3] = {static_cast<uint8_t>(n % 15), 0, 0x5A};
                       ApplyRules({{}, {TChecksumAlg::Crc8H2F, 1, false, 0}}, 0, data, 3);
                       return TBytes(data, data + 3);
                     }),
      FramesWithGaps(0x7DF, 2000, {1}, 1, [](int) { return TBytes{0x02, 0x3E}; }),
  }));
}

class FormFromRecording : public TFormFixture {
 protected:
  TForm1& Open() {
    WriteSettings("COM1\r\n0\r\n0\r\n0\r\n0\r\n");
    OpenForm();
    ShowForm();
    return Form();
  }
  fs::path RecordingFile() const { return Folder() / "drive.log"; }
};

TEST_F(FormFromRecording, ARecordingPickedInTheMenuBecomesTheNextFreeTemplateAndIsLoaded) {
  WriteTemplate(0, kZero);
  WriteTemplate(2, TemplateText({"Two", "250000", "4", "2", "200", "393", "10", "10", "1 0064 00000200 44"}));
  WriteBytes(RecordingFile(), Recording());
  TForm1& f = Open();
  ASSERT_EQ(f.ComboBox5->currentIndex(), 0);
  f.RowBoxes()[0]->setChecked(false);  // an edit of the table it replaces
  const std::string zeroKept = TemplateText({"Zero", "500000", "4", "2", std::to_string(f.height()), "393",
                                             std::to_string(f.y()), std::to_string(f.x()), "0 0064 00000100 11 22 33"});

  WhenModal<QFileDialog>(&f, [&](QFileDialog& d) {
    EXPECT_EQ(d.windowTitle(), "New template from a recording");
    EXPECT_EQ(fs::path(d.directory().absolutePath().toStdString()), Folder()) << "where the program's logs are";
    ChooseFile(d, RecordingFile().string());
  });
  f.NewTemplateFromRecording1->trigger();

  EXPECT_TRUE(boxes_.Texts().empty()) << boxes_.Texts().front().toStdString();
  EXPECT_EQ(ReadBytes(TemplatePath(1)), JoinLines(TemplateFromRecording(RecordingFile().string(), std::nullopt).Lines));
  EXPECT_EQ(ReadBytes(TemplatePath(0)), zeroKept) << "the table it replaced was not kept in its template";
  ASSERT_EQ(f.ComboBox5->count(), 3);
  EXPECT_EQ(f.ComboBox5->currentIndex(), 1);
  EXPECT_EQ(f.ComboBox5->itemText(1).toStdString(),
            "From drive.log (can0), 2 identifiers, bit rate not recorded: 500000 assumed");
  ASSERT_EQ(block_.MessageCount, 2);
  const TFrameContent first = FrameOf(block_.Messages[0]);
  EXPECT_EQ(first.CanId, 0x0C4u);
  EXPECT_EQ(first.Period, 9u);
  EXPECT_EQ(first.Rules, (TFrameRules{{true, 0, 0, 4, 0, 14, 1}, {TChecksumAlg::Crc8H2F, 1, false, 0}}));
  ASSERT_EQ(f.RowBoxes().size(), 2u);
  EXPECT_TRUE(f.RowBoxes()[0]->isChecked());
  EXPECT_FALSE(f.RowBoxes()[1]->isChecked()) << "the frame seen once is switched off";

  // It is the loaded template now: its saves go there.
  f.RowBoxes()[1]->setChecked(true);
  f.SaveTemplate1->trigger();
  EXPECT_EQ(SplitLines(ReadBytes(TemplatePath(1)))[9].substr(0, 2), "1 ");
  EXPECT_TRUE(boxes_.Texts().empty());
}

TEST_F(FormFromRecording, ACancelledDialogDoesNothing) {
  WriteTemplate(0, kZero);
  TForm1& f = Open();
  WhenModal<QFileDialog>(&f, [](QFileDialog& d) { d.reject(); });
  f.NewTemplateFromRecording1->trigger();
  EXPECT_FALSE(fs::exists(TemplatePath(1)));
  EXPECT_EQ(f.ComboBox5->count(), 1);
  EXPECT_EQ(block_.MessageCount, 1);
  EXPECT_TRUE(boxes_.Texts().empty());
}

TEST_F(FormFromRecording, WhatCannotBeMadeGetsItsErrorBoxAndChangesNothing) {
  const fs::path bad = Folder() / "bad.log";
  WriteBytes(bad, "(1700000000.000000) can0 123#11\n(1700000000.010000) can0 123#11 22\n");
  WriteBytes(RecordingFile(), Recording());
  const struct {
    const char* name;
    bool loaded;  // template 0 is loaded, else a frame added to no template
    fs::path recording;
    std::string box;
  } cases[] = {
      {"a line that does not read", true, bad,
       "Recording " + bad.string() + ", line 2: \"(1700000000.010000) can0 123#11 22\" is not a candump log line such "
       "as (1436509052.249713) can0 123#11223344; no template was made."},
      {"no such file", true, Folder() / "none.log",
       "Recording " + (Folder() / "none.log").string() + ": there is no such file."},
      {"frames of no template", false, RecordingFile(),
       "The frames in the table belong to no template: keep them with \"Save as new template…\" or delete them "
       "first."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CloseForm();
    fs::remove_all(Folder() / "TEMPLATES");
    if (c.loaded) WriteTemplate(0, kZero);
    TForm1& f = Open();
    if (!c.loaded) f.AddFrame1->trigger();
    boxes_.Clear();
    const int frames = block_.MessageCount;
    f.NewTemplateFromRecording(c.recording.string());
    EXPECT_EQ(boxes_.Texts(), std::vector<QString>{QString::fromStdString(c.box)});
    EXPECT_FALSE(fs::exists(TemplatePath(c.loaded ? 1 : 0)));
    EXPECT_EQ(f.ComboBox5->count(), c.loaded ? 1 : 0);
    EXPECT_EQ(block_.MessageCount, frames);
    // The close asks what becomes of the frame of no template: nothing.
    if (!c.loaded)
      WhenModal<QMessageBox>(&f, [](QMessageBox& box) { box.button(QMessageBox::Discard)->click(); });
  }
}

TEST_F(FormFromRecording, DuringARunItIsOfferedNotAndRefused) {
  WriteTemplate(0, kZero);
  WriteBytes(RecordingFile(), Recording());
  // A port that cannot open keeps the run wanted: the worker retries.
  WriteSettings((Folder() / "no-such-port").string() + "\r\n0\r\n0\r\n0\r\n0\r\n");
  TForm1& f = OpenForm();
  ShowForm();
  ASSERT_TRUE(WorkerAlive());
  f.Button1->click();
  ASSERT_TRUE(WaitUntil([&] { return !f.NewTemplateFromRecording1->isEnabled(); })) << "the first tick of the run";
  f.NewTemplateFromRecording(RecordingFile().string());
  EXPECT_EQ(boxes_.Texts(), std::vector<QString>{"A template from a recording is made only while no run is active: "
                                                 "press Stop first."});
  EXPECT_FALSE(fs::exists(TemplatePath(1)));
  f.Button2->click();
  ASSERT_TRUE(WaitUntil([&] { return f.NewTemplateFromRecording1->isEnabled(); }));
  f.NewTemplateFromRecording(RecordingFile().string());
  EXPECT_TRUE(fs::exists(TemplatePath(1)));
  EXPECT_EQ(block_.MessageCount, 2);
}

}  // namespace
