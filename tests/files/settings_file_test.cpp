#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "file_test_helpers.h"
#include "settings_file.h"
#include "test_dir.h"

namespace {

// One set of lines with the outcome expected field by field. An optional without a value means
// that reading failed at that line or stopped before it, which is different from a value of 0 or
// false.
struct TReadCase {
  const char* name;
  std::vector<std::string> lines;
  // Has a value even for a file without lines, where it is the empty text: a missing line is read
  // as an empty one, and a port name may be empty.
  std::optional<std::string> port;
  std::optional<int32_t> adapter;
  std::optional<int32_t> templ;
  std::optional<bool> alog;
  std::optional<bool> clog;
  // Empty when reading went through, otherwise the message for the one line that stopped it.
  std::string error;
};

class SettingsFile : public ::testing::Test {
 protected:
  // Where the functions under test look for the file, so a test can plant bytes there or read back
  // what was written.
  std::filesystem::path File() const { return SettingsPath(dir.DirWithSlash()); }
  // A member, so it lives as long as one test; NoFileReadsNothing depends on the folder starting
  // without a settings file.
  TTestDir dir;
};

TEST_F(SettingsFile, LinesApplyInOrderUpToTheFirstThatFails) {
  const std::string longPort(300, 'p');
  const TReadCase cases[] = {
      {"varnel", {"COM3", "1", "2", "-1", "1"}, "COM3", 1, 2, true, true, ""},
      {"index out of range passed on", {"COM3", "5", "-1", "0", "0"}, "COM3", 5, -1, false, false, ""},
      {"empty port", {"", "0", "-1", "0", "0"}, "", 0, -1, false, false, ""},
      {"number flags", {"ttyUSB0", "0", "0", "2.5", "0.0"}, "ttyUSB0", 0, 0, true, false, ""},
      {"lines after ten", {"COM1", "0", "3", "0", "-1", "pellarin", "0", "0", "75", "-1", "junk", "more"}, "COM1", 0,
       3, false, true, ""},
      {"port cut", {longPort, "0", "0", "0", "0"}, longPort.substr(0, 255), 0, 0, false, false, ""},
      {"bad template line", {"COM2", "1", "x", "-1", "-1"}, "COM2", 1, std::nullopt, std::nullopt,
       std::nullopt, "'x' is not a valid integer value."},
      {"bad flag", {"COM2", "1", "0", "yes", "-1"}, "COM2", 1, 0, std::nullopt, std::nullopt,
       "'yes' is not a valid boolean value."},
      {"short file", {"COM2"}, "COM2", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       "'' is not a valid integer value."},
      {"ends before CLOG", {"COM2", "0", "0", "-1"}, "COM2", 0, 0, true, std::nullopt,
       "'' is not a valid boolean value."},
      {"empty file", {}, "", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       "'' is not a valid integer value."},
      {"control characters", {"COM2", "1\x1B]0;PWNED\x07\x1B[31m"}, "COM2", std::nullopt, std::nullopt, std::nullopt,
       std::nullopt, "'1\\x1B]0;PWNED\\x07\\x1B[31m' is not a valid integer value."},
      {"a long line", {"COM2", "0", "0", "0", std::string(5000, '5') + "x"}, "COM2", 0, 0, false, std::nullopt,
       "'" + std::string(80, '5') + "...' is not a valid boolean value."},
      {"a log format with control characters", {"COM2", "0", "0", "0", "0", "asc\x9B" "2J", "0"}, "COM2", 0, 0, false,
       false, "'asc\\x9B2J' is not a valid CAN log format (pellarin, candump, asc or blf)."},
  };
  for (const TReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TSettingsContent s = ParseSettingsLines(c.lines);
    EXPECT_EQ(s.PortText, c.port);
    EXPECT_EQ(s.AdapterIndex, c.adapter);
    EXPECT_EQ(s.TemplateIndex, c.templ);
    EXPECT_EQ(s.AdapterLog, c.alog);
    EXPECT_EQ(s.CanLog, c.clog);
    EXPECT_EQ(s.Error, c.error);
  }
}

// The -1 in the third line is the default template index, while a -1 in the last two lines would
// mean true. The run choices and data phase are at their defaults and therefore add no lines.
TEST_F(SettingsFile, AFirstCloseWritesTheInitialControls) {
  EXPECT_EQ(SettingsLines(TSettingsValues{}), (std::vector<std::string>{"COM1", "0", "-1", "0", "0"}));
  ASSERT_EQ(WriteSettingsFile(dir.DirWithSlash(), TSettingsValues{}), "");
  EXPECT_EQ(ReadBytes(File()), "COM1\r\n0\r\n-1\r\n0\r\n0\r\n");
}

// A flag that is set is written as -1 and reads back as true because it is not zero. Four of the
// five values differ from the defaults, so one lost on the way would show.
TEST_F(SettingsFile, WhatIsWrittenReadsBack) {
  const TSettingsValues values{"ttyACM0", 1, 4, true, false};
  ASSERT_EQ(WriteSettingsFile(dir.DirWithSlash(), values), "");
  EXPECT_EQ(ReadBytes(File()), "ttyACM0\r\n1\r\n4\r\n-1\r\n0\r\n");
  const TSettingsContent s = ReadSettingsFile(dir.DirWithSlash());
  EXPECT_TRUE(s.Found);
  EXPECT_EQ(s.Error, "");
  EXPECT_EQ(s.PortText, "ttyACM0");
  EXPECT_EQ(s.AdapterIndex, 1);
  EXPECT_EQ(s.TemplateIndex, 4);
  EXPECT_EQ(s.AdapterLog, true);
  EXPECT_EQ(s.CanLog, false);
}

TEST_F(SettingsFile, AFileWithMoreLinesIsRewrittenWithFive) {
  WriteBytes(File(), "COM4\n1\n0\n0\n-1\npellarin\n0\n0\n75\n-1\nextra\n");
  const TSettingsContent s = ReadSettingsFile(dir.DirWithSlash());
  EXPECT_EQ(s.Error, "");
  EXPECT_EQ(s.CanLog, true);
  ASSERT_EQ(WriteSettingsFile(dir.DirWithSlash(), {"COM4", 1, 0, false, true}), "");
  EXPECT_EQ(ReadBytes(File()), "COM4\r\n1\r\n0\r\n0\r\n-1\r\n");
}

// The form of the CAN log and precise timing follow the five lines that
// every reader of the file knows, and only when one is not its default.
TEST_F(SettingsFile, TheRunChoicesFollowTheFiveLinesWhereAnOlderReaderNeverLooks) {
  const struct {
    TSettingsValues values;
    // The run choices go out as a pair: candump alone still writes a 0 for timing, and timing
    // alone still writes pellarin, so the seventh line cannot slip into sixth place.
    std::vector<std::string> extra;
  } cases[] = {
      {{"ttyUSB0", 0, 2, true, true, TLogFormat::Pellarin, false}, {}},
      {{"ttyUSB0", 0, 2, true, true, TLogFormat::Candump, false}, {"candump", "0"}},
      {{"ttyUSB0", 0, 2, true, true, TLogFormat::Asc, true}, {"asc", "-1"}},
      {{"ttyUSB0", 0, 2, true, true, TLogFormat::Pellarin, true}, {"pellarin", "-1"}},
  };
  const std::vector<std::string> five = {"ttyUSB0", "0", "2", "-1", "-1"};
  for (const auto& c : cases) {
    std::vector<std::string> lines = five;
    lines.insert(lines.end(), c.extra.begin(), c.extra.end());
    EXPECT_EQ(SettingsLines(c.values), lines);
    ASSERT_EQ(WriteSettingsFile(dir.DirWithSlash(), c.values), "");
    const TSettingsContent s = ReadSettingsFile(dir.DirWithSlash());
    EXPECT_EQ(s.Error, "");
    // Default values wrote no lines and so come back without a value; value_or fills in the
    // default that a reader has to assume.
    EXPECT_EQ(s.LogFormat.value_or(TLogFormat::Pellarin), c.values.LogFormat);
    EXPECT_EQ(s.PreciseTiming.value_or(false), c.values.PreciseTiming);
    // A reader of five lines finds what it always found.
    const TSettingsContent old = ParseSettingsLines(std::vector<std::string>(lines.begin(), lines.begin() + 5));
    EXPECT_EQ(old.Error, "");
    EXPECT_EQ(old.PortText, s.PortText);
    EXPECT_EQ(old.TemplateIndex, s.TemplateIndex);
    EXPECT_EQ(old.CanLog, s.CanLog);
  }
}

TEST_F(SettingsFile, TheRunChoicesReadAsTheOtherLinesDo) {
  const std::vector<std::string> five = {"COM1", "0", "0", "0", "-1"};
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> lines = five;
    lines.insert(lines.end(), extra.begin(), extra.end());
    return ParseSettingsLines(lines);
  };
  const TSettingsContent both = with({"asc", "1"});
  EXPECT_EQ(both.LogFormat, TLogFormat::Asc);
  EXPECT_EQ(both.PreciseTiming, true);
  const TSettingsContent formatOnly = with({"candump"});
  EXPECT_EQ(formatOnly.LogFormat, TLogFormat::Candump);
  EXPECT_EQ(formatOnly.PreciseTiming, std::nullopt);
  EXPECT_EQ(formatOnly.Error, "");
  const TSettingsContent none = with({});
  EXPECT_EQ(none.LogFormat, std::nullopt) << "a file of five lines: the defaults";
  EXPECT_EQ(none.Error, "");
  const TSettingsContent badFormat = with({"vector", "-1"});
  EXPECT_EQ(badFormat.Error, "'vector' is not a valid CAN log format (pellarin, candump, asc or blf).");
  EXPECT_EQ(badFormat.LogFormat, std::nullopt);
  EXPECT_EQ(badFormat.PreciseTiming, std::nullopt) << "nothing from the failed line on";
  EXPECT_EQ(badFormat.CanLog, true);
  const TSettingsContent badFlag = with({"candump", "on"});
  EXPECT_EQ(badFlag.Error, "'on' is not a valid boolean value.");
  EXPECT_EQ(badFlag.LogFormat, TLogFormat::Candump);
  const TSettingsContent earlyFailure = ParseSettingsLines({"COM1", "0", "0", "x", "0", "asc", "-1"});
  EXPECT_EQ(earlyFailure.LogFormat, std::nullopt) << "reading stopped at line 4";
}

// The data phase comes after the run choices, which are then written too,
// at their defaults if need be: each line keeps its place.
TEST_F(SettingsFile, TheDataPhaseFollowsTheRunChoicesAtItsFixedPlace) {
  const struct {
    const char* name;
    TSettingsValues values;
    // A rate other than 0 or a sample point other than 75 brings four lines. With 80 alone the
    // rate still goes out as 0, since a reader finds the sample point only as the ninth line.
    std::vector<std::string> extra;
  } cases[] = {
      {"defaults", {"can0", 0, 1, false, true, TLogFormat::Pellarin, false, 0, 75}, {}},
      {"data bit rate", {"can0", 0, 1, false, true, TLogFormat::Pellarin, false, 2000000, 75},
       {"pellarin", "0", "2000000", "75"}},
      {"sample point only", {"can0", 0, 1, false, true, TLogFormat::Pellarin, false, 0, 80},
       {"pellarin", "0", "0", "80"}},
      {"with run choices", {"can0", 0, 1, false, true, TLogFormat::Asc, true, 8000000, 70},
       {"asc", "-1", "8000000", "70"}},
      {"run choices only", {"can0", 0, 1, false, true, TLogFormat::Candump, false, 0, 75}, {"candump", "0"}},
  };
  const std::vector<std::string> five = {"can0", "0", "1", "0", "-1"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines = five;
    lines.insert(lines.end(), c.extra.begin(), c.extra.end());
    EXPECT_EQ(SettingsLines(c.values), lines);
    // The file of the round before is still there, so the last case also shows that a shorter file
    // replaces a longer one completely.
    ASSERT_EQ(WriteSettingsFile(dir.DirWithSlash(), c.values), "");
    const TSettingsContent s = ReadSettingsFile(dir.DirWithSlash());
    EXPECT_EQ(s.Error, "");
    EXPECT_EQ(s.LogFormat.value_or(TLogFormat::Pellarin), c.values.LogFormat);
    EXPECT_EQ(s.PreciseTiming.value_or(false), c.values.PreciseTiming);
    EXPECT_EQ(s.DataBitRate.value_or(0), c.values.DataBitRate);
    EXPECT_EQ(s.DataSamplePoint.value_or(kDefaultDataSamplePoint), c.values.DataSamplePoint);
    // Readers of five and of seven lines find what they always found.
    for (const std::size_t known : {std::size_t{5}, std::size_t{7}}) {
      // With fewer lines written, the range below would run past the end of the vector.
      if (lines.size() < known) continue;
      const TSettingsContent old = ParseSettingsLines(std::vector<std::string>(lines.begin(), lines.begin() + known));
      EXPECT_EQ(old.Error, "");
      EXPECT_EQ(old.CanLog, s.CanLog);
      // Five lines hold no run choices; where the full file states them, the comparisons below
      // would fail.
      if (known < 7) continue;
      EXPECT_EQ(old.LogFormat, s.LogFormat);
      EXPECT_EQ(old.PreciseTiming, s.PreciseTiming);
    }
  }
}

TEST_F(SettingsFile, TheDataPhaseReadsAsTheOtherLinesDo) {
  const struct {
    const char* name;
    std::vector<std::string> extra;
    std::optional<uint32_t> rate;
    std::optional<uint32_t> samplePoint;
    std::string error;
  } cases[] = {
      {"five lines", {}, std::nullopt, std::nullopt, ""},
      {"seven lines", {"asc", "0"}, std::nullopt, std::nullopt, ""},
      {"rate only", {"asc", "0", "5000000"}, 5000000, std::nullopt, ""},
      {"both", {"asc", "0", "1000000", "95"}, 1000000, 95, ""},
      {"none asked", {"asc", "0", "0", "50"}, 0, 50, ""},
      {"lines after ten", {"asc", "0", "4000000", "80", "-1", "junk"}, 4000000, 80, ""},
      {"rate no number", {"asc", "0", "2M", "80"}, std::nullopt, std::nullopt, "'2M' is not a valid integer value."},
      {"rate too high", {"asc", "0", "16000001", "80"}, std::nullopt, std::nullopt,
       "'16000001' is not a valid data bit rate: a whole number of bit/s up to 16000000, 0 for none."},
      {"rate negative", {"asc", "0", "-1", "80"}, std::nullopt, std::nullopt,
       "'-1' is not a valid data bit rate: a whole number of bit/s up to 16000000, 0 for none."},
      {"sample point low", {"asc", "0", "2000000", "49"}, 2000000, std::nullopt,
       "'49' is not a valid data sample point: a whole number of percent from 50 to 95."},
      {"sample point high", {"asc", "0", "2000000", "96"}, 2000000, std::nullopt,
       "'96' is not a valid data sample point: a whole number of percent from 50 to 95."},
      {"sample point empty", {"asc", "0", "2000000", ""}, 2000000, std::nullopt, "'' is not a valid integer value."},
      {"after a bad run choice", {"asc", "on", "2000000", "80"}, std::nullopt, std::nullopt,
       "'on' is not a valid boolean value."},
  };
  const std::vector<std::string> five = {"COM1", "0", "0", "0", "-1"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines = five;
    lines.insert(lines.end(), c.extra.begin(), c.extra.end());
    const TSettingsContent s = ParseSettingsLines(lines);
    EXPECT_EQ(s.DataBitRate, c.rate);
    EXPECT_EQ(s.DataSamplePoint, c.samplePoint);
    EXPECT_EQ(s.Error, c.error);
    EXPECT_EQ(s.CanLog, true) << "the lines before stay as read";
  }
}

// Receiving, on unless turned off, is line 10: written only when off, and
// then with every line before it at its place; readers of fewer lines
// never see it.
TEST_F(SettingsFile, ReceivingOffIsTheTenthLine) {
  TSettingsValues off{"vcan0", 0, 1, false, true};
  off.Receive = false;
  const std::vector<std::string> ten = {"vcan0", "0", "1", "0", "-1", "pellarin", "0", "0", "75", "0"};
  EXPECT_EQ(SettingsLines(off), ten);
  TSettingsValues on = off;
  on.Receive = true;
  EXPECT_EQ(SettingsLines(on).size(), 5u) << "on is the default: five lines";
  ASSERT_EQ(WriteSettingsFile(dir.DirWithSlash(), off), "");
  const TSettingsContent s = ReadSettingsFile(dir.DirWithSlash());
  EXPECT_EQ(s.Error, "");
  EXPECT_EQ(s.Receive, false);
  EXPECT_EQ(s.DataSamplePoint, kDefaultDataSamplePoint);
  const TSettingsContent nine = ParseSettingsLines(std::vector<std::string>(ten.begin(), ten.begin() + 9));
  EXPECT_EQ(nine.Error, "");
  EXPECT_EQ(nine.Receive, std::nullopt) << "a file of nine lines: the default";

  const struct {
    const char* name;
    std::string line;
    std::optional<bool> receive;
    std::string error;
  } cases[] = {
      {"on", "-1", true, ""},
      {"off", "0", false, ""},
      {"any number", "1", true, ""},
      {"not a number", "yes", std::nullopt, "'yes' is not a valid boolean value."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines(ten.begin(), ten.begin() + 9);
    lines.push_back(c.line);
    const TSettingsContent read = ParseSettingsLines(lines);
    EXPECT_EQ(read.Receive, c.receive);
    EXPECT_EQ(read.Error, c.error);
    EXPECT_EQ(read.DataSamplePoint, kDefaultDataSamplePoint) << "the lines before stay as read";
  }
  const TSettingsContent early = ParseSettingsLines({"vcan0", "0", "1", "0", "-1", "pellarin", "0", "0", "101", "0"});
  EXPECT_EQ(early.Receive, std::nullopt) << "reading stopped at line 9";
}

TEST_F(SettingsFile, AFileLargerThanAnySettingsFileIsRefusedUnread) {
  WriteBytes(File(), "COM1\r\n0\r\n-1\r\n0\r\n0\r\n");
  ASSERT_EQ(truncate(File().c_str(), off_t{1} << 30), 0);
  const TSettingsContent s = ReadSettingsFile(dir.DirWithSlash());
  EXPECT_TRUE(s.Found);
  EXPECT_EQ(s.Error, "larger than 64 KiB, more than any settings file holds");
  EXPECT_FALSE(s.PortText.has_value());
}

// No file is not an error. Found tells this apart from a file that is there but has no lines,
// which would fail at its first number.
TEST_F(SettingsFile, NoFileReadsNothing) {
  const TSettingsContent s = ReadSettingsFile(dir.DirWithSlash());
  EXPECT_FALSE(s.Found);
  EXPECT_FALSE(s.PortText.has_value());
  EXPECT_EQ(s.Error, "");
}

TEST_F(SettingsFile, AnUnwritableFolderGivesFileAccessDenied) {
  // Without the write bit no file can be created in the folder. The mode is changed before the
  // rights are dropped, as only the owner or root may change it.
  chmod(dir.Path().c_str(), 0555);
  TAsOrdinaryUser user;
  // Root is not held back by file modes, so as root the write would succeed and the test would
  // prove nothing.
  if (!user.Ok()) GTEST_SKIP() << "cannot drop root's access rights";
  EXPECT_EQ(WriteSettingsFile(dir.DirWithSlash(), TSettingsValues{}), "File access denied");
}

// The folder is missing, which is errno 2, ENOENT; this goes out as a bare number where a refusal
// of access gets words.
TEST_F(SettingsFile, OtherFailuresGiveTheErrorNumber) {
  EXPECT_EQ(WriteSettingsFile(dir.DirWithSlash() + "gone/", TSettingsValues{}), "I/O error 2");
}

TEST_F(SettingsFile, AnUnreadableFileIsReported) {
  WriteBytes(File(), "COM1\r\n0\r\n-1\r\n0\r\n0\r\n");
  chmod(File().c_str(), 0);
  // The folder itself has to stay open to other users, so that the refusal comes from the file's
  // mode and not from the way to it.
  chmod(dir.Path().c_str(), 0755);
  TAsOrdinaryUser user;
  if (!user.Ok()) GTEST_SKIP() << "cannot drop root's access rights";
  const TSettingsContent s = ReadSettingsFile(dir.DirWithSlash());
  // The file exists, so it counts as found even though no line of it could be read.
  EXPECT_TRUE(s.Found);
  EXPECT_EQ(s.Error, "File access denied");
  EXPECT_FALSE(s.PortText.has_value());
}

}  // namespace
