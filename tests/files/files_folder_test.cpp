// Where the operator's files live: beside the program where the operator
// may write, else in the operator's own data folder, filled once.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "env_value.h"
#include "file_test_helpers.h"
#include "files_folder.h"
#include "test_dir.h"

namespace fs = std::filesystem;

namespace {

class FilesFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // Open to every user, so that a case can run as an ordinary one.
    fs::permissions(dir.Path(), fs::perms::all);
    program = dir.Path() / "program";
    fs::create_directories(program / "TEMPLATES");
    WriteBytes(program / "TEMPLATES" / "0.ini", "Demo\r\n");
    WriteBytes(program / "TEMPLATES" / "1.ini", "Other\r\n");
    WriteBytes(program / "orvane.set", "Virtual adapter\r\n0\r\n0\r\n0\r\n0\r\n");
    // As a package installs them: nobody may write them, everybody read
    // them, whatever the umask of the test.
    for (const auto& e : fs::recursive_directory_iterator(program)) {
      if (e.is_regular_file()) fs::permissions(e.path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
      if (e.is_directory())
        fs::permissions(e.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
    }
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    dataHome = dir.Path() / "home" / "data";
    fs::create_directories(dataHome.parent_path());
    fs::permissions(dataHome.parent_path(), fs::perms::all);
  }

  std::string ProgramDir() const { return program.string() + "/"; }

  // The choice as an operator makes it who may not write the program
  // folder; nullopt where no ordinary user can be played.
  std::optional<TFilesFolder> ChooseAsOperator() {
    if (geteuid() != 0) fs::permissions(program, fs::perms::owner_write, fs::perm_options::remove);
    const TAsOrdinaryUser user;
    if (!user.Ok()) return std::nullopt;
    return ChooseFilesFolder(ProgramDir());
  }
  std::string DataDir() const { return (dataHome / "pellarin").string() + "/"; }

  TTestDir dir;
  fs::path program;
  fs::path dataHome;
};

TEST_F(FilesFolder, FirstUseCopiesTheTemplatesAndTheSettingsAsTheOperatorsOwn) {
  ASSERT_EQ(PrepareDataFolder(ProgramDir(), DataDir()), "");
  const fs::path data = dataHome / "pellarin";
  EXPECT_EQ(ReadBytes(data / "TEMPLATES" / "0.ini"), "Demo\r\n");
  EXPECT_EQ(ReadBytes(data / "TEMPLATES" / "1.ini"), "Other\r\n");
  EXPECT_EQ(ReadBytes(data / "orvane.set"), "Virtual adapter\r\n0\r\n0\r\n0\r\n0\r\n");
  // The program writes settings and template flags back at every close.
  for (const fs::path& p : {data / "orvane.set", data / "TEMPLATES" / "0.ini"})
    EXPECT_NE(fs::status(p).permissions() & fs::perms::owner_write, fs::perms::none) << p;
  // Nothing half-made is left beside it.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dataHome)) ++entries;
  EXPECT_EQ(entries, 1u);
}

TEST_F(FilesFolder, LaterStartsNeverCopyAgain) {
  ASSERT_EQ(PrepareDataFolder(ProgramDir(), DataDir()), "");
  const fs::path data = dataHome / "pellarin";
  fs::remove(data / "TEMPLATES" / "1.ini");
  WriteBytes(data / "TEMPLATES" / "0.ini", "Mine\r\n");
  fs::remove(data / "orvane.set");

  ASSERT_EQ(PrepareDataFolder(ProgramDir(), DataDir()), "");
  EXPECT_FALSE(fs::exists(data / "TEMPLATES" / "1.ini")) << "a deleted demonstration came back";
  EXPECT_EQ(ReadBytes(data / "TEMPLATES" / "0.ini"), "Mine\r\n");
  EXPECT_FALSE(fs::exists(data / "orvane.set"));
}

TEST_F(FilesFolder, WhatTheProgramFolderLacksIsNotCopied) {
  fs::permissions(program, fs::perms::owner_all, fs::perm_options::add);
  fs::permissions(program / "orvane.set", fs::perms::owner_write, fs::perm_options::add);
  fs::remove(program / "orvane.set");
  fs::remove_all(program / "TEMPLATES");
  ASSERT_EQ(PrepareDataFolder(ProgramDir(), DataDir()), "");
  EXPECT_TRUE(fs::is_directory(dataHome / "pellarin"));
  EXPECT_TRUE(fs::is_empty(dataHome / "pellarin"));
}

TEST_F(FilesFolder, AFileInTheFoldersPlaceIsAClearError) {
  fs::create_directories(dataHome);
  WriteBytes(dataHome / "pellarin", "not a folder");
  const std::string error = PrepareDataFolder(ProgramDir(), DataDir());
  EXPECT_EQ(error, "The folder for your files, " + (dataHome / "pellarin").string() +
                       ", cannot be made ready: Not a directory.");
  EXPECT_EQ(ReadBytes(dataHome / "pellarin"), "not a folder");
}

TEST_F(FilesFolder, AWritableProgramFolderKeepsEverythingBesideTheProgram) {
  fs::permissions(program, fs::perms::owner_all | fs::perms::others_all);
  const TEnvValue xdg("XDG_DATA_HOME", dataHome.string());
  const TFilesFolder chosen = ChooseFilesFolder(ProgramDir());
  EXPECT_EQ(chosen.Path, ProgramDir());
  EXPECT_EQ(chosen.Error, "");
  EXPECT_FALSE(fs::exists(dataHome)) << "no data folder where none is needed";
}

TEST_F(FilesFolder, AnOperatorWhoCannotWriteTheProgramFolderGetsTheDataFolder) {
  const TEnvValue xdg("XDG_DATA_HOME", dataHome.string());
  const std::optional<TFilesFolder> chosen = ChooseAsOperator();
  if (!chosen) GTEST_SKIP() << "cannot act as an ordinary user here";
  EXPECT_EQ(chosen->Error, "");
  EXPECT_EQ(chosen->Path, DataDir());
  EXPECT_EQ(ReadBytes(dataHome / "pellarin" / "TEMPLATES" / "0.ini"), "Demo\r\n");
}

TEST_F(FilesFolder, ADataFolderThatCannotBeMadeKeepsTheProgramFolderAndSaysWhy) {
  // Its parent is closed to the operator: another user's (as root makes
  // it for the ordinary user), or one's own without write access.
  fs::create_directories(dataHome);
  fs::permissions(dataHome, geteuid() == 0 ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_exec);
  const TEnvValue xdg("XDG_DATA_HOME", dataHome.string());
  const std::optional<TFilesFolder> chosen = ChooseAsOperator();
  fs::permissions(dataHome, fs::perms::owner_all);
  if (!chosen) GTEST_SKIP() << "cannot act as an ordinary user here";
  EXPECT_EQ(chosen->Path, ProgramDir());
  EXPECT_EQ(chosen->Error, "The folder for your files, " + (dataHome / "pellarin").string() +
                              ", cannot be made ready: Permission denied.");
}

// The package marks its program folder: nobody writes it, not even root
// or an owner who could, and each gets a data folder of their own.
TEST_F(FilesFolder, AProgramFolderInstalledForEveryUserIsNeverChosenEvenWhenWritable) {
  fs::permissions(program, fs::perms::owner_all | fs::perms::others_all);
  WriteBytes(program / kSharedInstallMarker, "");
  const TEnvValue xdg("XDG_DATA_HOME", dataHome.string());
  const TFilesFolder chosen = ChooseFilesFolder(ProgramDir());
  EXPECT_EQ(chosen.Error, "");
  EXPECT_EQ(chosen.Path, DataDir());
  EXPECT_EQ(ReadBytes(dataHome / "pellarin" / "TEMPLATES" / "0.ini"), "Demo\r\n");
  EXPECT_FALSE(fs::exists(dataHome / "pellarin" / kSharedInstallMarker));
}

// A start killed while it filled the data folder left its copy aside; the
// next start removes it, whether or not a data folder came about meanwhile,
// but never the copy of a start that is filling it right now.
TEST_F(FilesFolder, WhatAKilledStartLeftAsideIsRemovedByTheNext) {
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const fs::path abandoned = dataHome / (".pellarin.new-" + std::to_string(gone));
  const fs::path filling = dataHome / (".pellarin.new-" + std::to_string(getppid()));
  const fs::path other = dataHome / ".pellarin.new-mine";  // not a name a start makes
  for (const bool madeMeanwhile : {false, true}) {
    SCOPED_TRACE(madeMeanwhile ? "the data folder exists" : "a first start");
    fs::remove_all(dataHome / "pellarin");
    if (madeMeanwhile) fs::create_directories(dataHome / "pellarin");
    for (const fs::path& aside : {abandoned, filling, other}) {
      fs::create_directories(aside / "TEMPLATES");
      WriteBytes(aside / "TEMPLATES" / "0.ini", "");
    }
    ASSERT_EQ(PrepareDataFolder(ProgramDir(), DataDir()), "");
    EXPECT_FALSE(fs::exists(abandoned));
    EXPECT_TRUE(fs::exists(filling / "TEMPLATES" / "0.ini"));
    EXPECT_TRUE(fs::exists(other / "TEMPLATES" / "0.ini"));
    EXPECT_EQ(fs::exists(dataHome / "pellarin" / "TEMPLATES" / "0.ini"), !madeMeanwhile);
  }
}

TEST(OperatorDataFolder, FollowsXdgDataHomeWhenAbsoluteElseTheHomeFolder) {
  struct Case {
    std::optional<std::string> xdg;
    std::string expected;
  } cases[] = {
      {"/srv/data", "/srv/data/pellarin/"},
      {"/srv/data/", "/srv/data/pellarin/"},
      {"relative/data", "/home/op/.local/share/pellarin/"},
      {"", "/home/op/.local/share/pellarin/"},
      {std::nullopt, "/home/op/.local/share/pellarin/"},
  };
  const TEnvValue home("HOME", "/home/op");
  for (const Case& c : cases) {
    const TEnvValue xdg("XDG_DATA_HOME", c.xdg);
    EXPECT_EQ(OperatorDataFolder(), c.expected) << c.xdg.value_or("(unset)");
  }
}

}  // namespace
