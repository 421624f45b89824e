// Files written whole: the new text or the old, never a part, and nothing
// left lying beside them.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "file_test_helpers.h"
#include "test_dir.h"
#include "whole_file.h"

namespace fs = std::filesystem;

namespace {

// Replaces and creates files in a folder of the test's own, then checks the returned code, the
// bytes on disk and the number of folder entries. The code is 0 on success and an errno value
// otherwise. Entries counts links and subfolders too, so a helper file left behind shows up as one
// entry too many.
class WholeFile : public ::testing::Test {
 protected:
  fs::path File(const char* name) const { return dir.Path() / name; }
  std::size_t Entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()));
  }

  TTestDir dir;
};

TEST_F(WholeFile, ReplacingKeepsThePermissionsAndFollowsALink) {
  WriteBytes(File("a.ini"), "old");
  fs::permissions(File("a.ini"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_EQ(ReplaceFileWhole(File("a.ini"), "new"), 0);
  EXPECT_EQ(ReadBytes(File("a.ini")), "new");
  EXPECT_EQ(fs::status(File("a.ini")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  // The target is relative and resolves from the link's own folder, so it means the a.ini beside
  // it.
  fs::create_symlink("a.ini", File("link.ini"));
  ASSERT_EQ(ReplaceFileWhole(File("link.ini"), "through the link"), 0);
  EXPECT_TRUE(fs::is_symlink(File("link.ini")));
  EXPECT_EQ(ReadBytes(File("a.ini")), "through the link");

  // Replacing a name that does not exist yet creates the file, even for an empty text.
  ASSERT_EQ(ReplaceFileWhole(File("fresh.ini"), ""), 0);
  EXPECT_EQ(ReadBytes(File("fresh.ini")), "");
  EXPECT_EQ(Entries(), 3u);  // no file left aside
}

TEST_F(WholeFile, CreatingNeverReplacesAnything) {
  WriteBytes(File("taken.ini"), "mine");
  // Following this link would create "nowhere", so the link itself has to count as the name being
  // taken.
  fs::create_symlink("nowhere", File("dangling.ini"));
  fs::create_directory(File("folder.ini"));
  for (const char* name : {"taken.ini", "dangling.ini", "folder.ini"})
    EXPECT_EQ(CreateFileWhole(File(name), "theirs"), EEXIST) << name;
  EXPECT_EQ(ReadBytes(File("taken.ini")), "mine");
  EXPECT_FALSE(fs::exists(dir.Path() / "nowhere"));
  ASSERT_EQ(CreateFileWhole(File("new.ini"), "text"), 0);
  EXPECT_EQ(ReadBytes(File("new.ini")), "text");
  // The three taken names and new.ini; the refused attempts added nothing.
  EXPECT_EQ(Entries(), 4u);
}

TEST_F(WholeFile, WhatCannotBeWrittenStaysAsItWas) {
  WriteBytes(File("a.ini"), "old");
  EXPECT_EQ(ReplaceFileWhole((dir.Path() / "gone" / "a.ini").string(), "x"), ENOENT);
  EXPECT_EQ(CreateFileWhole((dir.Path() / "gone" / "b.ini").string(), "x"), ENOENT);
  fs::create_directory(File("folder.ini"));
  EXPECT_EQ(ReplaceFileWhole(File("folder.ini"), "x"), EISDIR);
  // Without write permission on the folder no entry can be added or renamed in it.
  chmod(dir.Path().c_str(), 0555);
  {
    // Root passes over permission bits, so the EACCES checks mean something only as an ordinary
    // user.
    const TAsOrdinaryUser user;
    if (!user.Ok()) GTEST_SKIP() << "cannot drop root's access rights";
    EXPECT_EQ(ReplaceFileWhole(File("a.ini"), "new"), EACCES);
    EXPECT_EQ(CreateFileWhole(File("b.ini"), "new"), EACCES);
  }
  // Entries of a folder without write permission could not be removed by an ordinary user
  // afterwards.
  chmod(dir.Path().c_str(), 0755);
  EXPECT_EQ(ReadBytes(File("a.ini")), "old");
  // Just a.ini and folder.ini, so the failed writes left nothing beside them.
  EXPECT_EQ(Entries(), 2u);
}

}  // namespace
