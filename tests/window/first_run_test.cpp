// A newcomer's first run: the program folder as the build lays it out, the
// window opened on it with no adapter at hand, a run on the virtual adapter,
// a restart, and a second layout over the operator's own files.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "drop_down_combo_box.h"
#include "env_value.h"
#include "form_fixture.h"
#include "virtual_port.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSourceDir = PELLARIN_SOURCE_DIR;

// The lines of a CR LF text file.
std::vector<std::string> LinesOf(const fs::path& path) {
  std::vector<std::string> lines;
  const std::string text = ReadBytes(path);
  std::size_t from = 0;
  for (std::size_t end; (end = text.find("\r\n", from)) != std::string::npos; from = end + 2)
    lines.push_back(text.substr(from, end - from));
  return lines;
}

// The frame lines of a template: from line 8 on, longer than 17 characters.
std::size_t FrameLinesOf(const fs::path& path) {
  const std::vector<std::string> lines = LinesOf(path);
  std::size_t frames = 0;
  for (std::size_t i = 8; i < lines.size(); ++i)
    if (lines[i].size() > 17) ++frames;
  return frames;
}

std::size_t DemonstrationTemplates() {
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(kSourceDir / "templates"))
    if (entry.path().extension() == ".ini") ++count;
  return count;
}

class FirstRun : public TFormFixture {
 protected:
  void LayOut() {
    const std::string command =
        "'" + (kSourceDir / "scripts" / "lay-out-program-folder").string() + "' '" + Folder().string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  fs::path Demonstration(int n) const { return kSourceDir / "templates" / (std::to_string(n) + ".ini"); }

  // The program started again: a window of its own on a fresh block.
  TForm1& Restart() {
    CloseForm();
    form_ = std::make_unique<TForm1>(FreshBlock(), QString::fromStdString(dir_.DirWithSlash()), FreshRecord());
    return *form_;
  }

  uint32_t Sent(int slot) const { return block_.Messages[slot].SentCount.load(); }
  bool EnabledSlotsSentAtLeast(uint32_t count) const {
    for (int k = 0; k < block_.MessageCount; ++k)
      if (block_.Messages[k].Enabled.load() && Sent(k) < count) return false;
    return block_.MessageCount > 0;
  }

  // Handles events until done(), noting every new status text on the way.
  template <typename TDone>
  bool WatchStatus(TDone done) {
    return WaitUntil(
        [&] {
          const QString text = Form().Label1->text();
          if (seen_.empty() || seen_.back() != text) seen_.push_back(text);
          return done();
        },
        std::chrono::seconds(30));
  }

  std::vector<QString> seen_;
};

TEST_F(FirstRun, StartsReadyOnTheVirtualAdapterAndCountsFrames) {
  LayOut();
  ASSERT_EQ(ReadBytes(Folder() / "TEMPLATES" / "0.ini"), ReadBytes(Demonstration(0)));
  TForm1& f = OpenForm();
  ShowForm();
  EXPECT_TRUE(boxes_.Texts().empty()) << boxes_.Texts().front().toStdString();
  EXPECT_EQ(f.ComboBox1->currentText(), kVirtualPortName);
  EXPECT_EQ(f.ComboBox2->currentText(), "Ostrik");
  EXPECT_EQ(f.ComboBox5->count(), static_cast<int>(DemonstrationTemplates()));
  ASSERT_EQ(f.ComboBox5->currentIndex(), 0);
  EXPECT_EQ(f.ComboBox5->currentText().toStdString(), LinesOf(Demonstration(0)).at(0));
  const std::size_t frames = FrameLinesOf(Demonstration(0));
  ASSERT_GT(frames, 0u);
  EXPECT_EQ(block_.MessageCount, frames);
  EXPECT_EQ(f.StringGrid1->RowCount(), static_cast<int>(frames));
  EXPECT_EQ(f.RowBoxes().size(), frames);
  ASSERT_TRUE(WorkerAlive());

  // Start: the virtual adapter runs the emulator on a pseudo-terminal.
  QTest::mouseClick(f.Button1, Qt::LeftButton);
  ASSERT_TRUE(WatchStatus([&] { return f.Label1->text() == "Exchange" && EnabledSlotsSentAtLeast(2); }))
      << "status " << f.Label1->text().toStdString() << ", errors " << f.Label2->text().toStdString();
  // Each status seen is a step of the run, in the run's order; a step
  // quicker than a status tick may go unseen.
  const std::vector<QString> steps = {"Idle", QStringLiteral("OPEN ") + kVirtualPortName, "Ostrik initialization",
                                      "Exchange"};
  auto step = steps.begin();
  for (const QString& text : seen_) {
    step = std::find(step, steps.end(), text);
    ASSERT_NE(step, steps.end()) << "status " << text.toStdString() << " out of the run's order";
  }
  // The virtual adapter takes its time over the set-up commands, so the
  // bring-up lasts a few status ticks and the newcomer sees it.
  EXPECT_NE(std::find(seen_.begin(), seen_.end(), QString("Ostrik initialization")), seen_.end());
  EXPECT_EQ(f.Label2->text(), "-/-");
  for (int k = 0; k < block_.MessageCount; ++k) {
    if (!block_.Messages[k].Enabled.load()) {
      EXPECT_EQ(Sent(k), 0u) << "slot " << k << " is switched off";
    }
  }

  QTest::mouseClick(f.Button2, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return f.Label1->text() == "Idle" && f.Button1->isEnabled(); }));
  CloseForm();
  EXPECT_EQ(block_.Command.load(), stWorkerDone);
  // The close wrote the same selection in the program's own form.
  EXPECT_EQ(ReadBytes(SettingsPath()), std::string(kVirtualPortName) + "\r\n0\r\n0\r\n0\r\n0\r\n");
  EXPECT_TRUE(boxes_.Texts().empty());
}

TEST_F(FirstRun, RestartKeepsTheSelection) {
  LayOut();
  TForm1& first = OpenForm();
  first.ComboBox2->setCurrentIndex(1);
  first.ComboBox5->setCurrentIndex(1);
  first.CheckBox2->setChecked(true);
  TForm1& second = Restart();
  EXPECT_EQ(second.ComboBox1->currentText(), kVirtualPortName);
  EXPECT_EQ(second.ComboBox2->currentText(), "Varnel");
  EXPECT_EQ(second.ComboBox5->currentIndex(), 1);
  EXPECT_EQ(second.StringGrid1->RowCount(), static_cast<int>(FrameLinesOf(Demonstration(1))));
  EXPECT_TRUE(second.CheckBox2->isChecked());
  EXPECT_TRUE(boxes_.Texts().empty());
}

TEST_F(FirstRun, SecondLayoutKeepsTheOperatorsFiles) {
  LayOut();
  // The operator's choices: the close writes them into the settings and
  // the loaded template.
  OpenForm();
  ShowForm();
  Form().ComboBox1->setEditText("/dev/ttyUSB0");
  Form().RowBoxes().front()->setChecked(false);
  ASSERT_TRUE(WaitUntil([&] { return block_.Messages[0].Enabled.load() == 0; }));
  CloseForm();
  const fs::path templates = Folder() / "TEMPLATES";
  WriteBytes(templates / "7.ini", "Operator's own\r\n");
  WriteBytes(Folder() / "010203_040506.log", "0000000000: Open /dev/ttyUSB0\r\n");
  fs::remove(templates / "2.ini");
  std::vector<std::pair<fs::path, std::string>> before;
  for (const auto& entry : fs::recursive_directory_iterator(Folder()))
    if (entry.is_regular_file()) before.emplace_back(entry.path(), ReadBytes(entry.path()));
  ASSERT_NE(ReadBytes(templates / "0.ini"), ReadBytes(Demonstration(0)));

  LayOut();
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(Folder())) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, before.size()) << "a template the operator removed stays removed";
  for (const auto& [path, bytes] : before) EXPECT_EQ(ReadBytes(path), bytes) << path;
  EXPECT_EQ(LinesOf(SettingsPath()).front(), "/dev/ttyUSB0");
}

// Installed for every operator: the program's folder is not the
// operator's to write, so their files go to their own data folder.
class SharedInstall : public FirstRun {
 protected:
  void SetUp() override {
    LayOut();
    // Open to read for everyone, closed to write for the operator (root's
    // folder when the tests run as root, else read-only for its owner).
    fs::permissions(Folder(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    for (const auto& entry : fs::recursive_directory_iterator(Folder()))
      fs::permissions(entry.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    if (geteuid() != 0) fs::permissions(Folder(), fs::perms::owner_write, fs::perm_options::remove);
    fs::permissions(home_.Path(), fs::perms::all);
  }
  void TearDown() override { fs::permissions(Folder(), fs::perms::owner_all, fs::perm_options::add); }

  fs::path Data() const { return home_.Path() / "data" / "pellarin"; }

  // The program folder's files, as they are now.
  std::vector<std::pair<fs::path, std::string>> ProgramFiles() const {
    std::vector<std::pair<fs::path, std::string>> files;
    for (const auto& entry : fs::recursive_directory_iterator(Folder()))
      if (entry.is_regular_file()) files.emplace_back(entry.path(), ReadBytes(entry.path()));
    std::sort(files.begin(), files.end());
    return files;
  }

  // A run with ALOG on, from Start to Stop, then the close.
  void RunAndClose() {
    TForm1& f = OpenForm();
    ShowForm();
    f.CheckBox1->setChecked(true);
    QTest::mouseClick(f.Button1, Qt::LeftButton);
    ASSERT_TRUE(WatchStatus([&] { return f.Label1->text() == "Exchange" && EnabledSlotsSentAtLeast(2); }))
        << "status " << f.Label1->text().toStdString() << ", errors " << f.Label2->text().toStdString();
    QTest::mouseClick(f.Button2, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return f.Label1->text() == "Idle" && f.Button1->isEnabled(); }));
    CloseForm();
  }

  TTestDir home_;
  TEnvValue dataHome_{"XDG_DATA_HOME", (home_.Path() / "data").string()};
};

TEST_F(SharedInstall, TheOperatorsFilesGoToTheirDataFolderFilledOnceFromTheProgramFolder) {
  const auto programFiles = ProgramFiles();
  {
    const TAsOrdinaryUser user;
    if (!user.Ok()) GTEST_SKIP() << "cannot act as an ordinary user here";
    RunAndClose();
  }
  EXPECT_TRUE(boxes_.Texts().empty()) << boxes_.Texts().front().toStdString();
  EXPECT_EQ(ProgramFiles(), programFiles) << "the program folder is left as it was";

  // The templates were copied, and the close wrote the settings there.
  for (int n = 0; n < static_cast<int>(DemonstrationTemplates()); ++n)
    EXPECT_EQ(FrameLinesOf(Data() / "TEMPLATES" / (std::to_string(n) + ".ini")), FrameLinesOf(Demonstration(n)));
  EXPECT_EQ(ReadBytes(Data() / "orvane.set"), std::string(kVirtualPortName) + "\r\n0\r\n0\r\n-1\r\n0\r\n");
  std::size_t logs = 0;
  for (const auto& entry : fs::directory_iterator(Data())) logs += entry.path().extension() == ".log" ? 1 : 0;
  EXPECT_EQ(logs, 1u) << "the run's log file";

  // A later start copies nothing again: a demonstration the operator
  // deleted stays deleted, and their settings stay theirs.
  fs::remove(Data() / "TEMPLATES" / "1.ini");
  {
    const TAsOrdinaryUser user;
    TForm1& f = OpenForm();
    EXPECT_EQ(f.FilesFolder(), Data().string() + "/");
    EXPECT_TRUE(f.CheckBox1->isChecked());
    EXPECT_FALSE(fs::exists(Data() / "TEMPLATES" / "1.ini"));
    CloseForm();
  }
}

TEST_F(SharedInstall, ADataFolderThatCannotBeMadeShowsAnErrorBoxAndTheWindowRunsOn) {
  // The data folder's parent is closed to the operator.
  const fs::path closed = home_.Path() / "data";
  fs::create_directory(closed);
  fs::permissions(closed, geteuid() == 0 ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_exec);
  // Counted beforehand: the ordinary user may not enter the source tree
  // (a clone in a folder of mode 0700).
  const std::size_t demonstrations = DemonstrationTemplates();
  {
    const TAsOrdinaryUser user;
    if (!user.Ok()) GTEST_SKIP() << "cannot act as an ordinary user here";
    TForm1& f = OpenForm();
    ASSERT_EQ(boxes_.Texts().size(), 1u);
    EXPECT_EQ(boxes_.Texts()[0].toStdString(),
              "The folder for your files, " + Data().string() + ", cannot be made ready: Permission denied.");
    // The program folder's templates and settings still serve.
    EXPECT_EQ(f.ComboBox5->count(), static_cast<int>(demonstrations));
    EXPECT_EQ(f.ComboBox1->currentText(), kVirtualPortName);
    EXPECT_TRUE(WorkerAlive());
    CloseForm();
  }
  fs::permissions(closed, fs::perms::owner_all);
}

TEST_F(SharedInstall, AWritableProgramFolderKeepsEverythingBesideTheProgram) {
  fs::permissions(Folder(), fs::perms::owner_all, fs::perm_options::add);
  RunAndClose();
  EXPECT_FALSE(fs::exists(home_.Path() / "data")) << "no data folder where none is needed";
  EXPECT_EQ(ReadBytes(SettingsPath()), std::string(kVirtualPortName) + "\r\n0\r\n0\r\n-1\r\n0\r\n");
  std::size_t logs = 0;
  for (const auto& entry : fs::directory_iterator(Folder())) logs += entry.path().extension() == ".log" ? 1 : 0;
  EXPECT_EQ(logs, 1u);
}

}  // namespace
