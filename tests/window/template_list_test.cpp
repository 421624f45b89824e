#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "file_test_helpers.h"
#include "template_list.h"
#include "test_dir.h"

namespace {

class TemplateList : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directory(Folder()); }
  std::filesystem::path Folder() const { return dir.Path() / "TEMPLATES"; }
  void Add(const std::string& name, const std::string& bytes) const { WriteBytes(Folder() / name, bytes); }
  TTemplateList List() const { return ListTemplates(dir.DirWithSlash()); }

  TTestDir dir;
};

TEST_F(TemplateList, OnlyPlainDecimalNamesCountAsTemplates) {
  const std::pair<std::string, int> cases[] = {
      {"0.ini", 0},     {"12.ini", 12},  {"05.ini", -1},      {"a.ini", -1},   {".ini", -1},
      {"1.INI", -1},    {"1.ini.bak", -1}, {"-1.ini", -1},    {"1 .ini", -1},  {"+1.ini", -1},
      {"1", -1},        {"readme.txt", -1},
  };
  for (const auto& [name, number] : cases) EXPECT_EQ(TemplateNumberOf(name), number) << name;
  EXPECT_GT(TemplateNumberOf("99999999999999.ini"), kMaxTemplateNumber);
}

TEST_F(TemplateList, EntryIShowsTheTitleOfTemplateI) {
  Add("1.ini", "Second\r\n500000\r\n");
  Add("0.ini", "First\r\n500000\r\n");
  const TTemplateList list = List();
  EXPECT_EQ(list.Titles, (std::vector<std::string>{"First", "Second"}));
  EXPECT_TRUE(list.Problems.empty());
}

TEST_F(TemplateList, TemplatesAreListedInNumericOrder) {
  std::vector<std::string> expected;
  for (int n = 0; n < 12; ++n) expected.push_back("Title " + std::to_string(n));
  for (int n : {10, 2, 11, 0, 9, 1, 5, 3, 8, 4, 7, 6}) Add(std::to_string(n) + ".ini", expected[n] + "\n1\n");
  EXPECT_EQ(List().Titles, expected);
}

TEST_F(TemplateList, AGapGetsAnEntryThatSaysSo) {
  Add("0.ini", "Zero\r\n");
  Add("3.ini", "Three\r\n");
  EXPECT_EQ(List().Titles, (std::vector<std::string>{"Zero", "(1.ini missing)", "(2.ini missing)", "Three"}));
}

TEST_F(TemplateList, OtherNamesAndFoldersAreIgnored) {
  Add("0.ini", "Zero\r\n");
  Add("readme.txt", "x\r\n");
  Add("x.ini", "x\r\n");
  Add("01.ini", "x\r\n");
  std::filesystem::create_directory(Folder() / "2.ini");
  const TTemplateList list = List();
  EXPECT_EQ(list.Titles, (std::vector<std::string>{"Zero"}));
  EXPECT_TRUE(list.Problems.empty());
}

TEST_F(TemplateList, TitlesAreTheFirstLineAsBytes) {
  Add("0.ini", "");
  Add("1.ini", "\xCC\xEE\xF2\xEE\xF0\rsecond");
  Add("2.ini", "\r\n500000\r\n");
  EXPECT_EQ(List().Titles, (std::vector<std::string>{"", "\xCC\xEE\xF2\xEE\xF0", ""}));
}

TEST_F(TemplateList, NoFolderListsNothing) {
  std::filesystem::remove(Folder());
  const TTemplateList list = List();
  EXPECT_TRUE(list.Titles.empty());
  EXPECT_TRUE(list.Problems.empty());
}

TEST_F(TemplateList, ANumberBeyondTheLimitIsReportedNotListed) {
  Add("0.ini", "Zero\r\n");
  Add("1000.ini", "Far\r\n");
  const TTemplateList list = List();
  EXPECT_EQ(list.Titles, (std::vector<std::string>{"Zero"}));
  ASSERT_EQ(list.Problems.size(), 1u);
  EXPECT_NE(list.Problems[0].find("1000.ini"), std::string::npos);
}

TEST_F(TemplateList, AnUnreadableFileIsMarkedAndTheListingGoesOn) {
  Add("0.ini", "Zero\r\n");
  Add("1.ini", "Locked\r\n");
  Add("2.ini", "Two\r\n");
  chmod((Folder() / "1.ini").c_str(), 0);
  // Open to the ordinary user down to the folder, whatever the umask made them.
  chmod(dir.Path().c_str(), 0755);
  chmod(Folder().c_str(), 0755);
  for (const char* name : {"0.ini", "2.ini"}) chmod((Folder() / name).c_str(), 0644);
  TAsOrdinaryUser user;
  if (!user.Ok()) GTEST_SKIP() << "cannot drop root's access rights";
  const TTemplateList list = List();
  EXPECT_EQ(list.Titles, (std::vector<std::string>{"Zero", "(1.ini could not be read)", "Two"}));
  EXPECT_EQ(list.Problems, (std::vector<std::string>{"Template 1.ini: File access denied"}));
}

}  // namespace
