#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "os_message.h"
#include "test_dir.h"
#include "time_makers.h"
#include "traffic_log.h"
#include "worker_harness.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<fs::path> LogFiles(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".log") files.push_back(e.path());
  return files;
}

uint32_t StampOf(const std::string& line) { return static_cast<uint32_t>(std::stoul(line.substr(0, 10))); }

std::tm LocalNow() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

}  // namespace

// --- HexDump and the pieces of a line.

TEST(HexDump, BytesAsSpacedUpperCaseHexOrNoData) {
  const uint8_t bytes[] = {0x60, 0x0C, 0xA5, 0x0A};
  struct Case {
    int32_t first, last;
    const char* want;
  } cases[] = {
      {4, 4, "0A "},           // one byte, blank after it
      {1, 2, "60 0C "},        // positions count from 1
      {2, 3, "0C A5 "},        // a range inside the array
      {1, 0, "No Data"},       // nothing to dump
      {5, 2, "No Data"},
  };
  for (const Case& c : cases) EXPECT_EQ(HexDump(bytes, c.first, c.last), c.want) << c.first << ".." << c.last;
}

TEST(TrafficLog, StampIsTenDigitsOfTheUnsignedElapsedTime) {
  EXPECT_EQ(LogStamp(0), "0000000000");
  EXPECT_EQ(LogStamp(1500), "0000001500");
  EXPECT_EQ(LogStamp(4294967295u), "4294967295");
}

TEST(TrafficLog, FileNameIsTwoDigitsEachOfTheLocalDateAndTime) {
  struct Case {
    int year, mon, mday, hour, min, sec;
    const char* want;
  } cases[] = {
      {2024, 3, 5, 9, 7, 3, "050324_090703.log"},
      {1999, 12, 31, 23, 59, 59, "311299_235959.log"},
      {2000, 1, 1, 0, 0, 0, "010100_000000.log"},
  };
  for (const Case& c : cases) EXPECT_EQ(LogFileName(LocalTime(c.year, c.mon, c.mday, c.hour, c.min, c.sec)), c.want);
}

// --- The buffer.

TEST(TrafficLog, LinesAreStoredExactlyAsTheyGoToTheFile) {
  TTrafficLog log;
  log.Add(153, "TxD(CAN11): 00000123: 01 02 03 ");
  log.Add(4294967295u, "");
  EXPECT_EQ(log.Text(), "0000000153: TxD(CAN11): 00000123: 01 02 03 \r\n4294967295: \r\n");
  EXPECT_EQ(log.LineCount(), 2u);
  log.Clear();
  EXPECT_EQ(log.Text(), "");
  EXPECT_EQ(log.LineCount(), 0u);
}

// Two runs into one folder, or two flushes, within one second: the
// later file takes the next free name and every file stays as written.
TEST(TrafficLog, WriteNeverReplacesAFileButTakesTheFirstFreeName) {
  const struct {
    std::vector<std::string> taken;
    std::string written;
  } cases[] = {
      {{}, "x.log"},
      {{"x.log"}, "x_2.log"},
      {{"x.log", "x_2.log"}, "x_3.log"},
      {{"x.log", "x_3.log"}, "x_2.log"},
      {{"x.log/"}, "x_2.log"},  // a folder of that name
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.taken));
    TTestDir dir;
    for (const std::string& name : c.taken) {
      if (name.back() == '/') fs::create_directory(dir.Path() / name);
      else std::ofstream(dir.Path() / name) << "other run " << name;
    }
    TTrafficLog log;
    log.Add(1, "a");
    log.Add(2, "b");
    int err = -1;
    ASSERT_TRUE(log.WriteTo((dir.Path() / "x.log").string(), err));
    EXPECT_EQ(err, 0);
    EXPECT_EQ(ReadFile(dir.Path() / c.written), "0000000001: a\r\n0000000002: b\r\n");
    for (const std::string& name : c.taken) {
      if (name.back() != '/') {
        EXPECT_EQ(ReadFile(dir.Path() / name), "other run " + name);
      }
    }
    EXPECT_EQ(LogFiles(dir.Path()).size(), c.taken.size() + 1);
    EXPECT_EQ(log.Text(), "");
    EXPECT_FALSE(log.HasKeptLines());
  }
}

// The files of one flush take one number, the first under which no name
// of the family is taken, whichever of its endings another run wrote.
TEST(TrafficLog, TheFilesOfAFlushTakeTheFirstNumberFreeForTheWholeFamily) {
  const std::vector<std::string_view> family = {".log", ".candump.log", ".asc"};
  const struct {
    std::vector<std::string> endings;
    std::vector<std::string> taken;
    std::vector<std::string> created;
  } cases[] = {
      {{".log", ".candump.log"}, {}, {"x.log", "x.candump.log"}},
      {{".log", ".candump.log"}, {"x.log"}, {"x_2.log", "x_2.candump.log"}},
      {{".log", ".candump.log"}, {"x.candump.log"}, {"x_2.log", "x_2.candump.log"}},
      {{".log", ".candump.log"}, {"x.asc"}, {"x_2.log", "x_2.candump.log"}},
      {{".log", ".candump.log"}, {"x.log", "x_2.candump.log"}, {"x_3.log", "x_3.candump.log"}},
      {{".log", ".candump.log"}, {"x.log", "x_3.log"}, {"x_2.log", "x_2.candump.log"}},
      {{".log", ".asc"}, {"x.candump.log/"}, {"x_2.log", "x_2.asc"}},  // a folder of that name
      {{".candump.log"}, {"x.log"}, {"x_2.candump.log"}},
      {{".asc"}, {}, {"x.asc"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.taken) + " " + ::testing::PrintToString(c.endings));
    TTestDir dir;
    for (const std::string& name : c.taken) {
      if (name.back() == '/') fs::create_directory(dir.Path() / name);
      else std::ofstream(dir.Path() / name) << "other run " << name;
    }
    std::vector<TNewFile> files;
    for (const std::string& ending : c.endings) files.emplace_back(ending);
    CreateNewFiles((dir.Path() / "x").string(), family, files);
    ASSERT_EQ(files.size(), c.created.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
      EXPECT_EQ(files[i].Path, (dir.Path() / c.created[i]).string());
      EXPECT_EQ(files[i].Err, 0);
      EXPECT_EQ(WriteNewFile(files[i], {"ours"}), 0);
      EXPECT_EQ(ReadFile(files[i].Path), "ours");
    }
    for (const std::string& name : c.taken) {
      if (name.back() != '/') {
        EXPECT_EQ(ReadFile(dir.Path() / name), "other run " + name);
      }
    }
    EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator())),
              c.taken.size() + c.created.size())
        << "a number given up leaves no file behind";
  }
}

TEST(TrafficLog, AFileIsSeenOnlyWholeAndANameTakenMeanwhileSendsItToTheNextNumber) {
  TTestDir dir;
  std::vector<TNewFile> files{TNewFile(".log"), TNewFile(".blf")};
  CreateNewFiles((dir.Path() / "x").string(), {}, files);
  ASSERT_EQ(files[0].Err, 0);
  ASSERT_EQ(files[1].Err, 0);
  // Nothing stands under the names until each file is written whole.
  EXPECT_FALSE(fs::exists(files[0].Path));
  EXPECT_FALSE(fs::exists(files[1].Path));
  // Another run takes the BLF file's name between the choice and the write.
  std::ofstream(dir.Path() / "x.blf") << "other run";
  EXPECT_EQ(WriteNewFile(files[0], {"ours"}), 0);
  EXPECT_EQ(WriteNewFile(files[1], {"ours too"}), 0);
  EXPECT_EQ(ReadFile(dir.Path() / "x.log"), "ours");
  EXPECT_EQ(ReadFile(dir.Path() / "x.blf"), "other run");
  EXPECT_EQ(files[1].Path, (dir.Path() / "x_2.blf").string());
  EXPECT_EQ(ReadFile(dir.Path() / "x_2.blf"), "ours too");
  // And no file written aside is left behind.
  EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator())), 3u);
}

TEST(TrafficLog, FailedWriteKeepsEveryLineThroughClearUntilAWriteSucceeds) {
  TTestDir dir;
  TTrafficLog log;
  log.Add(1, "a");
  int err = 0;
  EXPECT_FALSE(log.WriteTo((dir.Path() / "missing" / "x.log").string(), err));
  EXPECT_EQ(err, ENOENT);
  EXPECT_TRUE(log.HasKeptLines());
  log.Add(2, "b");
  log.Clear();
  EXPECT_EQ(log.Text(), "0000000001: a\r\n0000000002: b\r\n");

  const std::string path = (dir.Path() / "x.log").string();
  ASSERT_TRUE(log.WriteTo(path, err));
  EXPECT_EQ(ReadFile(path), "0000000001: a\r\n0000000002: b\r\n");
  log.Add(3, "c");
  log.Clear();
  EXPECT_EQ(log.Text(), "");

  log.Add(4, "d");
  EXPECT_FALSE(log.WriteTo((dir.Path() / "missing" / "x.log").string(), err));
  log.Discard();
  EXPECT_EQ(log.Text(), "");
  EXPECT_FALSE(log.HasKeptLines());
}

// --- LogLine on the worker.

TEST(TrafficLog, StampCountsFromTheBaseNotFromThePreviousLine) {
  WorkerHarness h;
  h.W->LogBase = TickNow() - 1500;
  const uint32_t base = h.W->LogBase;
  h.W->LogLine("first");
  h.W->LogLine("second");
  const auto lines = h.LogLines();
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& line : lines) {
    EXPECT_GE(StampOf(line), 1500u) << line;
    EXPECT_LT(StampOf(line), 6500u) << line;
  }
  EXPECT_EQ(lines[0].substr(10), ": first");
  EXPECT_EQ(h.W->LogBase, base);
}

TEST(TrafficLog, ElapsedTimeIsTakenModulo2To32AcrossTheWrap) {
  // Put the tick just past its wrap, with the base 1500 ms before it.
  SetTickOffset(0);
  SetTickOffset(3u - TickNow());
  WorkerHarness h;
  h.W->LogBase = TickNow() - 1500;
  const uint32_t base = h.W->LogBase;
  h.W->LogLine("x");
  SetTickOffset(0);
  EXPECT_GT(base, 0xFFFFF000u);
  const auto lines = h.LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_GE(StampOf(lines[0]), 1500u);
  EXPECT_LT(StampOf(lines[0]), 6500u);
}

TEST(TrafficLog, UnsetBaseIsSetByTheFirstLineWhichGetsStampZero) {
  for (bool on : {true, false}) {
    TRunParams p = DefaultRunParams();
    p.AdapterLog = on;
    p.CanLog = false;
    WorkerHarness h(p);
    h.W->LogBase = 0;
    h.W->LogLine("x");
    EXPECT_NE(h.W->LogBase, 0u) << "the base is set even when the line is not kept";
    if (on) {
      EXPECT_EQ(h.LogLines(), std::vector<std::string>{"0000000000: x"});
    }
  }
}

TEST(TrafficLog, LineIsKeptWhenEitherSwitchIsOn) {
  struct Case {
    bool alog, clog;
    std::size_t lines;
  } cases[] = {{false, false, 0}, {true, false, 1}, {false, true, 1}, {true, true, 1}};
  for (const Case& c : cases) {
    TRunParams p = DefaultRunParams();
    p.AdapterLog = c.alog;
    p.CanLog = c.clog;
    WorkerHarness h(p);
    h.W->LogLine("Close ttyFAKE0");
    EXPECT_EQ(h.W->Log.LineCount(), c.lines) << c.alog << c.clog;
  }
}

// --- FlushLog.

class TrafficLogFlush : public ::testing::Test {
 protected:
  void SetUp() override { h.Block->ExeDir = dir.DirWithSlash(); }

  // The file name is taken at the flush: it is one of the names of the
  // seconds around the call.
  std::vector<std::string> NamesAround(const std::function<void()>& call) {
    const std::string before = LogFileName(LocalNow());
    call();
    return {before, LogFileName(LocalNow())};
  }

  TTestDir dir;
  WorkerHarness h;
};

TEST_F(TrafficLogFlush, WritesTheLinesThenStartsANewLogWithTheContinueLines) {
  h.Block->Command.store(cmdAlive | cmdRun | cmdFlushLog);
  h.W->PortSettings.BaudRate = 115200;  // the figure comes from the settings record
  h.W->LogLine("Open ttyFAKE0");
  h.W->LogLine("TxD: 52 00 ");
  const std::string written = h.W->Log.Text();
  const auto names = NamesAround([&] { h.W->FlushLog(); });

  const auto files = LogFiles(dir.Path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].filename() == names[0] || files[0].filename() == names[1]) << files[0];
  EXPECT_EQ(ReadFile(files[0]), written);
  EXPECT_EQ(h.LogTexts(), (std::vector<std::string>{"Continue ttyFAKE0 Baud=115200(833333) RTO=1000 RTS=ON",
                                                     "CAN SPEED=500000b/s SAMP=80% SJW=15%"}));
  EXPECT_LT(StampOf(h.LogLines()[0]), 5000u);
  EXPECT_EQ(h.Block->Command.load(), cmdAlive | cmdRun);
  EXPECT_EQ(h.Block->OsError.load(), 0u);
}

// A network interface has no serial line whose rate the line could name.
TEST_F(TrafficLogFlush, TheContinueLineOfASocketCanRunNamesTheInterfaceAsItsOpenLineDid) {
  h.Block->Command.store(cmdAlive | cmdRun | cmdFlushLog);
  h.W->Run.AdapterKind = akSocketCan;
  h.W->Run.PortName = "vcan0";
  h.W->LogLine("Open vcan0 SocketCAN");
  h.W->FlushLog();

  ASSERT_FALSE(h.LogTexts().empty());
  EXPECT_EQ(h.LogTexts()[0], "Continue vcan0 SocketCAN");
}

TEST_F(TrafficLogFlush, AFolderDeeperThan255CharactersGetsTheFileItself) {
  // Nested so that no single name passes the file system's limit; the cut
  // path would be a folder that does not exist, or someone else's.
  fs::path deep = dir.Path();
  while (deep.string().size() < 300) deep /= std::string(40, 'd');
  fs::create_directories(deep);
  const std::string folder = deep.string() + "/";
  ASSERT_GT(folder.size(), 300u);
  h.Block->ExeDir = folder;
  h.W->LogLine("a");
  h.W->FlushLog();

  EXPECT_EQ(h.Block->OsError.load(), 0u);
  const auto files = LogFiles(deep);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(WorkerHarness::SplitLog(ReadFile(files[0]), true), std::vector<std::string>{"a"});
}

TEST_F(TrafficLogFlush, BothSwitchesOffWritesNothingButStillEmptiesMovesTheBaseAndClears) {
  h.W->Run.AdapterLog = false;
  h.W->Run.CanLog = false;
  h.Block->Command.store(cmdAlive | cmdRun | cmdFlushLog);
  h.W->LogBase = 1;
  h.W->FlushLog();
  EXPECT_TRUE(LogFiles(dir.Path()).empty());
  EXPECT_EQ(h.W->Log.Text(), "");
  EXPECT_NE(h.W->LogBase, 1u);
  EXPECT_EQ(h.Block->Command.load(), cmdAlive | cmdRun);
}

TEST_F(TrafficLogFlush, UnwritableFolderLosesNoLineAndShowsTheFailure) {
  const fs::path missing = dir.Path() / "missing";
  h.Block->ExeDir = missing.string() + "/";
  h.Block->Command.store(cmdAlive | cmdRun | cmdFlushLog);
  h.W->LogLine("a");
  h.W->LogLine("b");

  const auto start = std::chrono::steady_clock::now();
  const auto names = NamesAround([&] { h.W->FlushLog(); });
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

  EXPECT_EQ(h.Block->OsError.load(), static_cast<uint32_t>(ENOENT));
  EXPECT_EQ(h.Block->LogWriteError.load(), static_cast<uint32_t>(ENOENT)) << "for the command line's exit status";
  EXPECT_EQ(h.Block->Command.load(), cmdAlive | cmdRun) << "the flush request is served all the same";
  auto texts = h.LogTexts();
  ASSERT_EQ(texts.size(), 5u);
  const std::string failPrefix = "Log file not written: " + missing.string() + "/";
  const std::string failSuffix = ": " + SystemMessage(ENOENT);
  EXPECT_TRUE(texts[2] == failPrefix + names[0] + failSuffix || texts[2] == failPrefix + names[1] + failSuffix)
      << texts[2];
  EXPECT_EQ((std::vector<std::string>{texts[0], texts[1]}), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(texts[3].rfind("Continue ", 0), 0u);
  EXPECT_EQ(texts[4].rfind("CAN SPEED=", 0), 0u);

  // The next run starts (and empties its log); then the folder appears, and
  // the next flush's file holds everything, the kept lines first.
  h.W->Log.Clear();
  h.W->LogLine("c");
  fs::create_directory(missing);
  h.W->FlushLog();
  const auto files = LogFiles(missing);
  ASSERT_EQ(files.size(), 1u);
  const auto inFile = WorkerHarness::SplitLog(ReadFile(files[0]), true);
  texts.push_back("c");
  EXPECT_EQ(inFile, texts);
  EXPECT_FALSE(h.W->Log.HasKeptLines());
  EXPECT_EQ(h.Block->LogWriteError.load(), 0u) << "the kept lines are out: nothing lost";
  EXPECT_EQ(h.LogTexts().size(), 2u);
}

TEST_F(TrafficLogFlush, KeptLinesAreWrittenEvenWhenTheNextRunLogsNothing) {
  const fs::path missing = dir.Path() / "missing";
  h.Block->ExeDir = missing.string() + "/";
  h.W->LogLine("a");
  h.W->FlushLog();
  ASSERT_TRUE(h.W->Log.HasKeptLines());

  h.W->Run.AdapterLog = false;
  h.W->Run.CanLog = false;
  h.W->Log.Clear();
  fs::create_directory(missing);
  h.W->FlushLog();
  const auto files = LogFiles(missing);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(WorkerHarness::SplitLog(ReadFile(files[0]), true).front(), "a");
  EXPECT_EQ(h.W->Log.Text(), "");
}
