// The CAN log in the formats the field's tools read: candump and ASC
// lines, their files beside the adapter log, and nothing lost when a
// file cannot be written.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "bus_frame_makers.h"
#include "bus_load.h"
#include "file_test_helpers.h"
#include "frame_log.h"
#include "os_message.h"
#include "taken_log_names.h"
#include "test_dir.h"
#include "time_makers.h"
#include "worker_harness.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t k29 = 0x80000000u;

TLogMoment Moment(time_t wallSeconds, long wallNanos, time_t monoSeconds, long monoNanos) {
  return {{wallSeconds, wallNanos}, {monoSeconds, monoNanos}};
}

// While it lives, no file of this process grows past `bytes`: a write
// beyond fails with EFBIG, as one to a full disk fails.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &before_);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &signal_);
    rlimit limit = before_;
    limit.rlim_cur = bytes;
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &before_);
    ::sigaction(SIGXFSZ, &signal_, nullptr);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

 private:
  rlimit before_{};
  struct sigaction signal_ {};
};

std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

// The same frames in both formats: candump names each by its wall-clock
// time and the port, ASC by its seconds since the log began (on the whole
// millisecond of its start, measured on the monotonic clock).
TEST(FrameLog, EachFormatsLinesForTheSameFrames) {
  const uint8_t data[] = {0x11, 0x22, 0x33, 0xDE, 0xAD, 0xBE, 0xEF, 0x0A};
  const struct {
    uint32_t canId;
    const uint8_t* bytes;
    uint8_t length;
    TLogMoment at;
  } frames[] = {
      {0x123, data, 3, Moment(1700000000, 223456789, 50, 100123456)},
      {k29 | 0x12345, data + 3, 4, Moment(1700000011, 600007000, 61, 500007000)},
      {0x800, data, 0, Moment(1700000999, 999999999, 1049, 999999000)},  // 29-bit: beyond 11 bits
      {0x7FF, data, 8, Moment(1700001000, 0, 1050, 0)},
      // Before the beginning (the monotonic clock never goes there): 0.
      {0x001, data, 1, Moment(1700000000, 0, 49, 0)},
  };
  const struct {
    TLogFormat format;
    const char* want;
  } cases[] = {
      {TLogFormat::Candump,
       "(1700000000.223456) ttyUSB0 123#112233\n"
       "(1700000011.600007) ttyUSB0 00012345#DEADBEEF\n"
       "(1700000999.999999) ttyUSB0 00000800#\n"
       "(1700001000.000000) ttyUSB0 7FF#112233DEADBEEF0A\n"
       "(1700000000.000000) ttyUSB0 001#11\n"},
      {TLogFormat::Asc,
       "   0.100123 1  123             Tx   d 3 11 22 33\r\n"
       "  11.500007 1  12345x          Tx   d 4 DE AD BE EF\r\n"
       " 999.999999 1  800x            Tx   d 0\r\n"
       "1000.000000 1  7FF             Tx   d 8 11 22 33 DE AD BE EF 0A\r\n"
       "   0.000000 1  1               Tx   d 1 11\r\n"},
  };
  for (const auto& c : cases) {
    TFrameLog log;
    log.Begin(c.format, "/dev/ttyUSB0", Moment(1700000000, 100500000, 50, 500000));
    for (const auto& f : frames) log.Add(f.canId, f.bytes, f.length, f.at);
    EXPECT_EQ(log.Text(), c.want) << LogFormatName(c.format);
  }
}

TCanFrame FdFrame(uint32_t canId, bool brs, std::vector<uint8_t> data) {
  TCanFrame frame;
  frame.CanId = canId;
  frame.Fd = true;
  frame.Brs = brs;
  frame.Length = static_cast<uint8_t>(data.size());
  std::copy(data.begin(), data.end(), frame.Data);
  return frame;
}

std::vector<uint8_t> Counting(std::size_t n) {
  std::vector<uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i);
  return bytes;
}

// FD frames in each format's FD form, all their bytes, BRS in candump's
// flags digit and in ASC's BRS field and flags; the ASC line's layout is
// python-can's to the column, the frame's bits and duration where it puts
// them; a classic frame among them keeps its classic line.
TEST(FrameLog, FdFramesTakeEachFormatsFdForm) {
  TCanFrame classic;
  classic.CanId = 0x7FF;
  classic.Length = 1;
  classic.Data[0] = 0x5A;
  const struct {
    TCanFrame frame;
    TFrameTiming timing;
    TLogMoment at;
  } frames[] = {
      {FdFrame(0x123, true, {0x11, 0x22, 0x33}), {99, 49500}, Moment(1700000000, 223456789, 50, 100123456)},
      {FdFrame(k29 | 0x12345, false, Counting(12)), {163, 326000}, Moment(1700000011, 600007000, 61, 500007000)},
      {FdFrame(0x800, false, {}), {}, Moment(1700000999, 999999999, 1049, 999999000)},
      {classic, {}, Moment(1700001000, 0, 1050, 0)},
      {FdFrame(0x001, true, Counting(64)), {600, 300000}, Moment(1700001000, 0, 1050, 0)},
  };
  std::string all64, spaced64;
  for (uint8_t b : Counting(64)) {
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02X", b);
    all64 += pair;
    spaced64 += std::string(" ") + pair;
  }
  const struct {
    TLogFormat format;
    std::string want;
  } cases[] = {
      {TLogFormat::Candump,
       "(1700000000.223456) ttyUSB0 123##1112233\n"
       "(1700000011.600007) ttyUSB0 00012345##0000102030405060708090A0B\n"
       "(1700000999.999999) ttyUSB0 00000800##0\n"
       "(1700001000.000000) ttyUSB0 7FF#5A\n"
       "(1700001000.000000) ttyUSB0 001##1" + all64 + "\n"},
      {TLogFormat::Asc,
       "   0.100123 CANFD   1 Tx        123                                   1 0 3  3 11 22 33    49500   99     3000"
       "        0        0        0        0        0\r\n"
       "  11.500007 CANFD   1 Tx     12345x                                   0 0 9 12 00 01 02 03 04 05 06 07 08 09 0A "
       "0B   326000  163     1000        0        0        0        0        0\r\n"
       " 999.999999 CANFD   1 Tx       800x                                   0 0 0  0         0    0     1000        0"
       "        0        0        0        0\r\n"
       "1000.000000 1  7FF             Tx   d 1 5A\r\n"
       "1000.000000 CANFD   1 Tx          1                                   1 0 f 64" + spaced64 +
           "   300000  600     3000        0        0        0        0        0\r\n"},
  };
  for (const auto& c : cases) {
    TFrameLog log;
    log.Begin(c.format, "/dev/ttyUSB0", Moment(1700000000, 100500000, 50, 500000));
    for (const auto& f : frames) log.Add(f.frame, f.at, f.timing);
    EXPECT_EQ(log.Text(), c.want) << LogFormatName(c.format);
  }
}

TEST(FrameLog, TheAscDateIsInEnglishOnATwelveHourClock) {
  const struct {
    int year, mon, mday, wday, hour, min, sec, ms;
    const char* want;
  } cases[] = {
      {2026, 12, 17, 4, 6, 0, 19, 0, "Thu Dec 17 06:00:19.000 am 2026"},
      {2024, 1, 5, 5, 0, 7, 3, 42, "Fri Jan 05 12:07:03.042 am 2024"},  // midnight hour
      {2024, 6, 30, 0, 12, 0, 0, 999, "Sun Jun 30 12:00:00.999 pm 2024"},  // noon
      {2025, 3, 1, 6, 23, 59, 59, 1, "Sat Mar 01 11:59:59.001 pm 2025"},
  };
  for (const auto& c : cases) {
    std::tm tm = LocalTime(c.year, c.mon, c.mday, c.hour, c.min, c.sec);
    tm.tm_wday = c.wday;
    EXPECT_EQ(AscDateText(tm, c.ms), c.want);
  }
}

TEST(FrameLog, ThePortOfACandumpLineIsOneWordThatCanplayerTakes) {
  const struct {
    const char* port;
    const char* word;
  } cases[] = {
      {"can0", "can0"},
      {"vcan0", "vcan0"},
      {"slcan0", "slcan0"},
      {"/dev/ttyUSB0", "ttyUSB0"},
      {"ttyACM1", "ttyACM1"},
      {"Virtual adapter", "Virtual_adapter"},
      {"Virtual adapter --bus-frame 321#AABB/10 --time-stamps", "Virtual_adapter"},
      {"/dev/ttyUSB0 -x", "ttyUSB0"},
      {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "usb-FTDI_FT232R"},
      {"/tmp/adapter:1 (a)", "adapter_1__a_"},
      {"caf\xC3\xA9", "caf__"},
      {"/dev/", "port"},
      {"", "port"},
  };
  for (const auto& c : cases) EXPECT_EQ(CandumpPortName(c.port), c.word) << c.port;
}

TEST(FrameLog, AFileOfItsOwnWithTheFormatsEnding) {
  TTestDir dir;
  const std::string logPath = (dir.Path() / "170326_090703.log").string();
  const uint8_t data[] = {0x01, 0x02};
  // A start in the local time of this machine, whatever it is.
  const TLogMoment start = Moment(1700000000, 250000000, 100, 0);
  std::tm local{};
  const time_t seconds = 1700000000;
  localtime_r(&seconds, &local);

  TFrameLog candump;
  candump.Begin(TLogFormat::Candump, "can0", start);
  candump.Add(0x100, data, 2, Moment(1700000000, 300000000, 100, 50000000));
  int err = -1;
  EXPECT_EQ(candump.PathFor(logPath), (dir.Path() / "170326_090703.candump.log").string());
  ASSERT_TRUE(candump.WriteTo(logPath, err));
  EXPECT_EQ(err, 0);
  EXPECT_EQ(ReadBytes(dir.Path() / "170326_090703.candump.log"), "(1700000000.300000) can0 100#0102\n");
  EXPECT_EQ(candump.Text(), "");

  TFrameLog asc;
  asc.Begin(TLogFormat::Asc, "can0", start);
  EXPECT_EQ(asc.PathFor(logPath), (dir.Path() / "170326_090703.asc").string());
  asc.Add(0x100, data, 2, Moment(1700000000, 300000000, 100, 50000000));
  ASSERT_TRUE(asc.WriteTo(logPath, err));
  const std::string date = AscDateText(local, 250);
  EXPECT_EQ(ReadBytes(dir.Path() / "170326_090703.asc"),
            "date " + date + "\r\nbase hex  timestamps absolute\r\ninternal events logged\r\nBegin Triggerblock " +
                date + "\r\n   0.000000 Start of measurement\r\n   0.050000 1  100             Tx   d 2 01 02\r\n" +
                "End TriggerBlock\r\n");
}

TEST(FrameLog, LinesAFailedWriteKeptGoOutLaterWithTheBeginningTheyCountFrom) {
  TTestDir dir;
  const uint8_t data[] = {0xAB};
  TFrameLog log;
  log.Begin(TLogFormat::Asc, "can0", Moment(1700000000, 0, 10, 0));
  log.Add(0x100, data, 1, Moment(0, 0, 11, 0));
  int err = 0;
  EXPECT_FALSE(log.WriteTo((dir.Path() / "gone" / "x.log").string(), err));
  EXPECT_EQ(err, ENOENT);
  ASSERT_TRUE(log.HasKeptLines());
  // The next flush begins the log again: the kept frame keeps its seconds,
  // and the next frame counts from the same beginning.
  log.Begin(TLogFormat::Candump, "other", Moment(1800000000, 0, 500, 0));
  EXPECT_EQ(log.Format(), TLogFormat::Asc);
  log.Add(0x100, data, 1, Moment(0, 0, 12, 0));
  ASSERT_TRUE(log.WriteTo((dir.Path() / "x.log").string(), err));
  const std::string text = ReadBytes(dir.Path() / "x.asc");
  EXPECT_NE(text.find("   1.000000 1  100             Tx   d 1 AB\r\n   2.000000 1  100 "), std::string::npos)
      << text;
  EXPECT_FALSE(log.HasKeptLines());
}

// --- The worker's flush.

// A worker whose CAN log is a file of its own in `format`, flushing into
// a folder of its own.
struct TFlushingWorker {
  explicit TFlushingWorker(TLogFormat format) {
    h.Block->ExeDir = dir.DirWithSlash();
    h.W->Run.LogFormat = format;
    h.W->BeginFrameLog();
  }
  void Frame(uint32_t canId) {
    TCanFrame frame;
    frame.CanId = canId;
    frame.Length = 2;
    frame.Data[0] = 0x11;
    frame.Data[1] = 0x22;
    h.W->LogCanFrame(frame);
  }

  TTestDir dir;
  WorkerHarness h;
};

class FrameLogFlush : public ::testing::Test, protected TFlushingWorker {
 protected:
  explicit FrameLogFlush(TLogFormat format = TLogFormat::Candump) : TFlushingWorker(format) {}
};

// The name of a flush's file before its ending: "050324_090703_2" of
// "050324_090703_2.candump.log".
std::string NameOf(const fs::path& file) {
  const std::string name = file.filename().string();
  return name.substr(0, name.find('.'));
}

// The files in the folder that the taken ones are not, by their names
// before the endings, each with its endings.
std::map<std::string, std::set<std::string>> FlushFiles(const fs::path& folder, const TTakenLogNames& taken) {
  std::map<std::string, std::set<std::string>> flushes;
  for (const fs::path& f : FilesIn(folder))
    if (!taken.Holds(f)) flushes[NameOf(f)].insert(f.filename().string().substr(NameOf(f).size()));
  return flushes;
}

TEST_F(FrameLogFlush, WithTheAdapterLogTwoFilesOfOneNameEachWithItsEnding) {
  h.W->LogLine("Open ttyFAKE0");
  Frame(0x123);
  Frame(k29 | 0x12345);
  EXPECT_EQ(h.LogTexts(), std::vector<std::string>{"Open ttyFAKE0"}) << "no TxD(CAN line among the adapter's";
  h.W->FlushLog();
  const std::vector<fs::path> files = FilesIn(dir.Path());
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].filename().string(), files[1].stem().string() + ".candump.log") << "the same stamp";
  EXPECT_EQ(files[1].extension(), ".log");
  EXPECT_EQ(WorkerHarness::SplitLog(ReadBytes(files[1]), true), std::vector<std::string>{"Open ttyFAKE0"});
  const std::string frames = ReadBytes(files[0]);
  EXPECT_NE(frames.find(" ttyFAKE0 123#1122\n("), std::string::npos) << frames;
  EXPECT_NE(frames.find(" ttyFAKE0 00012345#1122\n"), std::string::npos) << frames;
  EXPECT_EQ(h.W->FrameLog.Text(), "");
}

TEST_F(FrameLogFlush, WithoutTheAdapterLogOnlyTheFramesAreWritten) {
  h.W->Run.AdapterLog = false;
  h.W->LogLine("Open ttyFAKE0");
  Frame(0x123);
  h.W->FlushLog();
  const std::vector<fs::path> files = FilesIn(dir.Path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].filename().string().ends_with(".candump.log")) << files[0];
  EXPECT_EQ(ReadBytes(files[0]).find(" ttyFAKE0 123#1122\n"), 19u);
  EXPECT_EQ(h.W->Log.Text(), "") << "no adapter log is kept at all";
}

TEST_F(FrameLogFlush, AFileThatCannotBeWrittenLosesNoFrameAndSaysSo) {
  const fs::path missing = dir.Path() / "missing";
  h.Block->ExeDir = missing.string() + "/";
  Frame(0x123);
  h.W->FlushLog();
  EXPECT_EQ(h.Block->OsError.load(), static_cast<uint32_t>(ENOENT));
  EXPECT_EQ(h.Block->LogWriteError.load(), static_cast<uint32_t>(ENOENT)) << "for the command line's exit status";
  ASSERT_TRUE(h.W->FrameLog.HasKeptLines());
  // The adapter log's next file says which files were not written, each by its own name.
  const std::vector<std::string> texts = h.LogTexts();
  ASSERT_GE(texts.size(), 2u);
  const std::pair<std::string, std::string> messages[] = {{texts[0], ".log"}, {texts[1], ".candump.log"}};
  for (const auto& [said, ending] : messages) {
    EXPECT_EQ(said.rfind("Log file not written: " + missing.string() + "/", 0), 0u) << said;
    EXPECT_TRUE(said.ends_with(ending + ": " + SystemMessage(ENOENT))) << said;
    EXPECT_EQ(said.find(".log"), said.rfind(".log")) << said;
  }
  EXPECT_EQ(NameOf(texts[0].substr(texts[0].rfind('/'))), NameOf(texts[1].substr(texts[1].rfind('/'))));

  // The next run logs no frames at all; its flush still gets them out.
  h.W->Run.CanLog = false;
  h.W->BeginFrameLog();
  fs::create_directory(missing);
  h.W->FlushLog();
  std::string all;
  for (const fs::path& f : FilesIn(missing)) all += ReadBytes(f);
  EXPECT_NE(all.find(" ttyFAKE0 123#1122\n"), std::string::npos);
  EXPECT_FALSE(h.W->FrameLog.HasKeptLines());
  EXPECT_EQ(h.Block->LogWriteError.load(), 0u) << "everything is out";
}

// Other runs' logs hold the names of the coming seconds: the two files of
// a flush take the first number free for both, one number for both, and
// two flushes within one second each take a number of their own.
TEST(FrameLogFlushNames, TheTwoFilesOfAFlushShareTheFirstNumberFreeForBoth) {
  const struct {
    TLogFormat format;
    std::string ending;
  } cases[] = {{TLogFormat::Candump, ".candump.log"}, {TLogFormat::Asc, ".asc"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ending);
    TFlushingWorker w(c.format);
    const TTakenLogNames taken(w.dir.Path());
    for (uint32_t flush = 0; flush < 2; ++flush) {
      w.h.W->LogLine("flush " + std::to_string(flush));
      w.Frame(0x100 + flush);
      w.h.W->FlushLog();
    }
    EXPECT_TRUE(taken.Changed().empty()) << ::testing::PrintToString(taken.Changed());
    const auto flushes = FlushFiles(w.dir.Path(), taken);
    ASSERT_EQ(flushes.size(), 2u) << ::testing::PrintToString(FilesIn(w.dir.Path()));
    std::set<std::string> said;
    for (const auto& [name, endings] : flushes) {
      SCOPED_TRACE(name);
      EXPECT_NE(name.find('_', 7), std::string::npos) << "the plain name is another run's";
      ASSERT_EQ(endings, (std::set<std::string>{".log", c.ending}));
      // Both files of one name are of one flush.
      const std::string adapter = ReadBytes(w.dir.Path() / (name + ".log"));
      const std::string frames = ReadBytes(w.dir.Path() / (name + c.ending));
      const char flush = adapter.find(": flush 0\r\n") != std::string::npos ? '0' : '1';
      said.insert(std::string(1, flush));
      const std::string id = std::string(" 10") + flush + (c.format == TLogFormat::Asc ? " " : "#");
      EXPECT_NE(frames.find(id), std::string::npos) << frames;
      EXPECT_EQ(frames.find(std::string(" 10") + (flush == '0' ? '1' : '0')), std::string::npos) << frames;
    }
    EXPECT_EQ(said, (std::set<std::string>{"0", "1"}));
  }
}

// A write that fails after its file got a name (here: past the limit of
// a file's size, as on a full disk) is named by that name: the number the
// search chose and the failed log's own ending, not the adapter log's.
TEST(FrameLogFlushNames, AFileNotWrittenIsNamedAsItWasCreated) {
  constexpr rlim_t kLimit = 4096;
  const struct {
    TLogFormat format;
    bool adapterLogFails;  // else the CAN log, whose frames pass the limit
    std::string failed, written;
  } cases[] = {
      {TLogFormat::Candump, false, ".candump.log", ".log"},
      {TLogFormat::Asc, false, ".asc", ".log"},
      {TLogFormat::Candump, true, ".log", ".candump.log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failed);
    TFlushingWorker w(c.format);
    const TTakenLogNames taken(w.dir.Path());
    w.h.W->LogLine("Open ttyFAKE0");
    for (uint32_t i = 0; i < kLimit / 16; ++i) {
      if (c.adapterLogFails) w.h.W->LogLine("a line among many");
      else w.Frame(0x100 + i % 0x600);
    }
    {
      const TFileSizeLimit limit(kLimit);
      w.h.W->FlushLog();
    }
    const auto flushes = FlushFiles(w.dir.Path(), taken);
    ASSERT_EQ(flushes.size(), 1u) << ::testing::PrintToString(FilesIn(w.dir.Path()));
    const std::string name = flushes.begin()->first;
    EXPECT_EQ(flushes.begin()->second, std::set<std::string>{c.written}) << "no part of the failed file is left";
    const std::string said =
        "Log file not written: " + (w.dir.Path() / (name + c.failed)).string() + ": " + SystemMessage(EFBIG);
    const std::vector<std::string> texts = w.h.LogTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), said), texts.end()) << ::testing::PrintToString(texts);
    EXPECT_EQ(w.h.Block->LogWriteError.load(), static_cast<uint32_t>(EFBIG));
  }
}

class AscFlush : public FrameLogFlush {
 protected:
  AscFlush() : FrameLogFlush(TLogFormat::Asc) {}
};

TEST_F(AscFlush, EveryFlushWritesAWholeAscFileAndBeginsTheNext) {
  h.W->Run.AdapterLog = false;
  Frame(0x123);
  h.W->FlushLog();
  Frame(0x124);
  h.W->FlushLog();
  const std::vector<fs::path> files = FilesIn(dir.Path());
  ASSERT_EQ(files.size(), 2u);
  for (const fs::path& f : files) {
    const std::string text = ReadBytes(f);
    EXPECT_EQ(f.extension(), ".asc");
    EXPECT_EQ(text.rfind("date ", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 18), "End TriggerBlock\r\n");
    std::size_t frames = 0;
    for (std::size_t at = 0; (at = text.find(" Tx   d ", at)) != std::string::npos; ++at) ++frames;
    EXPECT_EQ(frames, 1u) << "each frame in the file of its flush: " << text;
  }
}

}  // namespace

namespace {

// The program's own form names an FD frame and its bit-rate switch where a
// classic line says CAN, with every byte; a classic line stays as it was.
TEST(FrameLogOwnForm, AnFdFrameSaysSoInItsTxDLine) {
  TCanFrame classic;
  classic.CanId = 0x123;
  classic.Length = 2;
  classic.Data[0] = 0x11;
  classic.Data[1] = 0x22;
  const struct {
    TCanFrame frame;
    std::string want;
  } cases[] = {
      {classic, "TxD(CAN11): 00000123: 11 22 "},
      {FdFrame(0x123, false, {0x11, 0x22}), "TxD(FD11): 00000123: 11 22 "},
      {FdFrame(k29 | 0x12345, true, Counting(12)), "TxD(FD29 BRS): 00012345: 00 01 02 03 04 05 06 07 08 09 0A 0B "},
      {FdFrame(0x7FF, true, {}), "TxD(FD11 BRS): 000007FF: No Data"},
  };
  for (const auto& c : cases) {
    WorkerHarness h;
    h.W->Run.LogFormat = TLogFormat::Pellarin;
    h.W->Run.CanLog = true;
    h.W->LogCanFrame(c.frame);
    EXPECT_EQ(h.LogTexts(), std::vector<std::string>{c.want});
  }
}

// The ASC line's bits and duration: the data phase of a frame with BRS at
// the data bit rate, at the nominal one when the run asked for none.
TEST(FrameLogTiming, AnFdFramesTimeOnTheBusComesFromTheRunsBitRates) {
  const TCanFrame brs = FdFrame(0x123, true, Counting(16));
  const TCanFrame plain = FdFrame(k29 | 0x12345, false, Counting(64));
  const TFdFrameBits brsBits = FdFrameBits(brs.CanId, brs.Data, brs.Length, true);
  const TFdFrameBits plainBits = FdFrameBits(plain.CanId, plain.Data, plain.Length, false);
  ASSERT_GT(brsBits.Data, 0u);
  ASSERT_EQ(plainBits.Data, 0u);
  TCanFrame classic;
  classic.CanId = 0x123;
  const struct {
    TCanFrame frame;
    uint32_t baud, dataBaud;
    TFrameTiming want;
  } cases[] = {
      {brs, 500000, 2000000, {brsBits.Nominal + brsBits.Data, brsBits.Nominal * 2000 + brsBits.Data * 500}},
      {brs, 500000, 0, {brsBits.Nominal + brsBits.Data, (brsBits.Nominal + brsBits.Data) * 2000}},
      {brs, 1000000, 8000000, {brsBits.Nominal + brsBits.Data, brsBits.Nominal * 1000 + brsBits.Data * 125}},
      {plain, 500000, 2000000, {plainBits.Nominal, plainBits.Nominal * 2000}},
      {brs, 0, 2000000, {brsBits.Nominal + brsBits.Data, 0}},  // no nominal rate: no time to tell
      {classic, 500000, 2000000, {}},
  };
  for (const auto& c : cases) {
    WorkerHarness h;
    h.W->Run.LogFormat = TLogFormat::Asc;
    h.W->Run.CanBaud = c.baud;
    h.W->Run.DataBaud = c.dataBaud;
    const TFrameTiming got = h.W->FrameTimingOf(c.frame);
    EXPECT_EQ(got.Bits, c.want.Bits) << c.baud << " " << c.dataBaud;
    EXPECT_EQ(got.Nanos, c.want.Nanos) << c.baud << " " << c.dataBaud;
  }
  // Through the worker into the line.
  WorkerHarness h;
  h.W->Run.LogFormat = TLogFormat::Asc;
  h.W->Run.CanBaud = 500000;
  h.W->Run.DataBaud = 2000000;
  h.W->BeginFrameLog();
  h.W->LogCanFrame(brs);
  char tail[64];
  std::snprintf(tail, sizeof tail, " %8u %4u     3000 ", brsBits.Nominal * 2000 + brsBits.Data * 500,
                brsBits.Nominal + brsBits.Data);
  EXPECT_NE(h.W->FrameLog.Text().find(tail), std::string::npos) << h.W->FrameLog.Text();
}

}  // namespace

namespace {

TBusFrame HeardFd(uint32_t canId, bool brs, std::vector<uint8_t> data, uint8_t marks) {
  TBusFrame f;
  f.Frame = FdFrame(canId, brs, data);
  f.Marks = marks;
  return f;
}

TBusFrame Remote(uint32_t canId, uint8_t length) {
  TBusFrame f = HeardFrame(canId, {}, kBusRemote);
  f.Frame.Length = length;
  return f;
}

TBusFrame ErrorFrame(uint32_t classes, std::vector<uint8_t> data) {
  TBusFrame f = HeardFrame(0, std::move(data), kBusError);
  f.Frame.Length = kMaxClassicLength;
  f.ErrorClass = classes;
  return f;
}

// A receiving run's frames of every kind in each format: candump marks
// every line, the run's own too; ASC says Rx or Tx, r for a remote frame,
// ErrorFrame, and ESI in its field and flags.
TEST(FrameLogHeard, EachKindOfFrameInEachFormatWithItsDirection) {
  const TBusFrame frames[] = {
      HeardFrame(0x123, {0x11, 0x22}),
      HeardFrame(k29 | 0x12345, {0xDE, 0xAD, 0xBE, 0xEF}, 0, TBusDirection::Tx),
      Remote(0x7FF, 2),
      Remote(k29 | 0x100, 0),
      HeardFd(0x456, true, {1, 2, 3}, kBusEsi),
      ErrorFrame(0x04, {0, 0x10, 0, 0, 0, 0, 0, 0}),
  };
  const struct {
    TLogFormat format;
    std::string want;
  } cases[] = {
      {TLogFormat::Candump,
       "(1700000000.100000) can0 123#1122 R\n"
       "(1700000000.200000) can0 00012345#DEADBEEF T\n"
       "(1700000000.300000) can0 7FF#R2 R\n"
       "(1700000000.400000) can0 00000100#R R\n"
       "(1700000000.500000) can0 456##3010203 R\n"
       "(1700000000.600000) can0 20000004#0010000000000000\n"},
      {TLogFormat::Asc,
       "   0.100000 1  123             Rx   d 2 11 22\r\n"
       "   0.200000 1  12345x          Tx   d 4 DE AD BE EF\r\n"
       "   0.300000 1  7FF             Rx   r 2\r\n"
       "   0.400000 1  100x            Rx   r 0\r\n"
       "   0.500000 CANFD   1 Rx        456                                   1 1 3  3 01 02 03        0    0     7000"
       "        0        0        0        0        0\r\n"
       "   0.600000 1  ErrorFrame\r\n"},
  };
  for (const auto& c : cases) {
    TFrameLog log;
    log.Begin(c.format, "can0", Moment(1700000000, 0, 50, 0));
    log.MarkDirections(true);
    long at = 0;
    for (const TBusFrame& f : frames) {
      at += 100000000;
      log.Add(f, Moment(1700000000, at, 50, at));
    }
    EXPECT_EQ(log.Text(), c.want) << LogFormatName(c.format);
  }
}

TEST(FrameLogHeard, CandumpLinesAreMarkedOnlyWhileTheRunReceivesAndKeptLinesKeepTheirForm) {
  const TBusFrame own = HeardFrame(0x123, {0x11}, 0, TBusDirection::Tx);
  TFrameLog log;
  log.Begin(TLogFormat::Candump, "can0", Moment(1700000000, 0, 50, 0));
  log.Add(own, Moment(1700000000, 0, 50, 0));
  log.MarkDirections(true);
  log.Add(own, Moment(1700000000, 0, 50, 0));
  EXPECT_EQ(log.Text(), "(1700000000.000000) can0 123#11\n(1700000000.000000) can0 123#11 T\n");
  TTestDir dir;
  int err = 0;
  ASSERT_FALSE(log.WriteTo((dir.Path() / "missing" / "x.log").string(), err));
  log.MarkDirections(false);
  log.Add(own, Moment(1700000000, 0, 50, 0));
  EXPECT_TRUE(log.Text().ends_with("can0 123#11 T\n(1700000000.000000) can0 123#11 T\n")) << log.Text();
}

// The program's own form: a heard frame in the form of the TxD lines after
// RxD, with what a port tells beside it.
TEST(FrameLogOwnForm, AHeardFrameHasAnRxDLine) {
  TBusFrame local = HeardFrame(0x321, {0xAB}, kBusLocal);
  const struct {
    TBusFrame frame;
    std::string want;
  } cases[] = {
      {HeardFrame(0x123, {0x11, 0x22}), "RxD(CAN11): 00000123: 11 22 "},
      {HeardFrame(k29 | 0x123, {}), "RxD(CAN29): 00000123: No Data"},
      {HeardFd(0x456, true, {1, 2}, kBusEsi), "RxD(FD11 BRS ESI): 00000456: 01 02 "},
      {HeardFd(k29 | 0x456, false, Counting(12), 0), "RxD(FD29): 00000456: 00 01 02 03 04 05 06 07 08 09 0A 0B "},
      {Remote(0x7FF, 2), "RxD(RTR11): 000007FF: DLC 2"},
      {Remote(k29 | 0x100, 0), "RxD(RTR29): 00000100: DLC 0"},
      {local, "RxD(CAN11 LOCAL): 00000321: AB "},
      {ErrorFrame(0x44, {0, 0x10, 0, 0, 0, 0, 0, 0}), "RxD(ERR): 00000044: 00 10 00 00 00 00 00 00 controller bus-off"},
  };
  for (const auto& c : cases) {
    WorkerHarness h;
    h.W->Run.LogFormat = TLogFormat::Pellarin;
    h.W->Run.CanLog = true;
    h.W->LogHeardFrame(c.frame);
    EXPECT_EQ(h.LogTexts(), std::vector<std::string>{c.want});
  }
}

}  // namespace
