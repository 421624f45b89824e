// The receive file of a run without a window and the thread that writes
// it: which files it opens, every frame of the ring as a line in its order
// with the filter applied, the received ones counted for the summary, and
// a file that stops taking lines (a reader gone, a full disk, a reader
// that stops reading) said once while nothing else changes, and nothing
// lost without being counted.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>

#include "candump_text.h"
#include "file_test_helpers.h"
#include "receive_file.h"
#include "receive_writer.h"
#include "test_dir.h"

namespace {

using namespace std::chrono_literals;

TBusFrame Frame(uint32_t id, uint8_t first, TBusDirection direction, int64_t at) {
  TBusFrame f;
  f.Frame.CanId = id;
  f.Frame.Length = 2;
  f.Frame.Data[0] = first;
  f.Frame.Data[1] = 0x22;
  f.Direction = direction;
  f.WallNs = at;
  return f;
}

TReceiveWriterSetup SetupFor(int fd, TBusFilter filter = {}) {
  TReceiveWriterSetup s;
  s.Filter = std::move(filter);
  s.Fd = fd;
  s.FileName = "rx.log";
  s.Port = "vcan0";
  return s;
}

class ReceiveWriter : public ::testing::Test {
 protected:
  // A write to a pipe whose reader is gone fails with EPIPE, as in the
  // programs, rather than ending the tests (also later, in a writer's
  // thread left behind).
  void SetUp() override { ::signal(SIGPIPE, SIG_IGN); }

  TTestDir dir;
  TBusRing ring;
};

TEST_F(ReceiveWriter, EveryFrameTheFilterPassesIsALineInItsOrderAndTheReceivedOnesAreSummedUp) {
  TReceiveFile file;
  std::string error;
  ASSERT_TRUE(OpenReceiveFile((dir.Path() / "rx.log").string(), file, error)) << error;
  TReceiveWriter writer(ring, SetupFor(file.Fd, *TBusFilter::Parse("100:700", error)));
  std::string want;
  for (int i = 0; i < 3000; ++i) {
    const TBusDirection direction = i % 3 == 0 ? TBusDirection::Tx : TBusDirection::Rx;
    const TBusFrame f = Frame(i % 2 == 0 ? 0x123 : 0x456, static_cast<uint8_t>(i), direction, 1000000000LL * i);
    ring.Push(f);
    if (f.Frame.CanId == 0x123) want += CandumpFrameText(f, "vcan0", true);
    if (i % 500 == 0) std::this_thread::sleep_for(5ms);
  }
  TBusFrame busOff = Frame(0, 0, TBusDirection::Rx, 1);
  busOff.Marks = kBusError;
  busOff.ErrorClass = 0x40;
  ring.Push(busOff);
  want += CandumpFrameText(busOff, "vcan0", true);
  const TReceiveTally tally = writer.Finish();
  EXPECT_EQ(ReadBytes(dir.Path() / "rx.log"), want);
  EXPECT_EQ(tally.Written, 1501u);
  EXPECT_EQ(tally.Unwritten, 0u);
  EXPECT_EQ(tally.Lost, 0u);
  EXPECT_EQ(tally.WriteError, 0);
  // 123h's received frames, and the error frame in a row of its own.
  EXPECT_EQ(tally.Received, 1000u);
  ASSERT_EQ(writer.Table().Size(), 2u);
  EXPECT_TRUE(writer.News().empty());
}

TEST_F(ReceiveWriter, AReaderThatGoesAwayOrAFullDiskIsSaidOnceAndEveryFrameAfterIsCounted) {
  int pipe[2];
  ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
  ::close(pipe[0]);
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  const struct {
    const char* name;
    int fd;
    int error;
    std::string news;
  } cases[] = {
      {"a reader gone", pipe[1], EPIPE,
       "the reader of the receive file (rx.log) went away: the frames from now on are not written to it; the run "
       "goes on"},
      {"a full disk", full, ENOSPC,
       "the receive file rx.log could not be written: No space left on device; the frames from now on are not "
       "written to it; the run goes on"},
  };
  for (const auto& c : cases) {
    TReceiveWriter writer(ring, SetupFor(c.fd));
    for (int round = 0; round < 3; ++round) {
      for (int i = 0; i < 100; ++i) ring.Push(Frame(0x100, static_cast<uint8_t>(i), TBusDirection::Rx, i));
      std::this_thread::sleep_for(30ms);
    }
    const TReceiveTally tally = writer.Finish();
    EXPECT_EQ(tally.WriteError, c.error) << c.name;
    EXPECT_EQ(tally.Written + tally.Unwritten, 300u) << c.name;
    EXPECT_EQ(tally.Written, 0u) << c.name;
    EXPECT_EQ(writer.News(), std::vector<std::string>{c.news}) << c.name;
    // The summary goes on: the file is all that failed.
    EXPECT_EQ(tally.Received, 300u) << c.name;
  }
  ::close(pipe[1]);
  ::close(full);
}

// A pipe whose reader stops reading: the writer waits for it, the ring
// runs over meanwhile and counts what it lost, and once the reader reads
// again every frame is either in the file or counted as lost.
TEST_F(ReceiveWriter, AReaderThatFallsBehindLosesTheOldestFramesCountedNeverSilently) {
  int pipe[2];
  ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
  TReceiveWriter writer(ring, SetupFor(pipe[1]));
  uint64_t pushed = 0;
  const auto filled = [&] {
    int waiting = 0;
    ::ioctl(pipe[0], FIONREAD, &waiting);
    return waiting >= 60000;
  };
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (!filled() && std::chrono::steady_clock::now() < end) {
    for (int i = 0; i < 100; ++i) ring.Push(Frame(0x100, 1, TBusDirection::Rx, static_cast<int64_t>(pushed++)));
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(filled());
  for (uint64_t i = 0; i < 3 * TBusRing::kCapacity; ++i)
    ring.Push(Frame(0x100, 2, TBusDirection::Rx, static_cast<int64_t>(pushed++)));
  uint64_t lines = 0;
  std::thread reader([&] {
    char buffer[65536];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) lines += std::count(buffer, buffer + n, '\n');
  });
  const TReceiveTally tally = writer.Finish();
  ::close(pipe[1]);
  reader.join();
  ::close(pipe[0]);
  EXPECT_GT(tally.Lost, TBusRing::kCapacity);
  EXPECT_EQ(tally.Written, lines);
  EXPECT_EQ(tally.Written + tally.Lost, pushed);
  EXPECT_EQ(tally.WriteError, 0);
}

TEST_F(ReceiveWriter, AtTheEndAReaderThatTakesNothingIsGivenUpRatherThanWaitedForForGood) {
  int pipe[2];
  ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
  TReceiveWriterSetup setup = SetupFor(pipe[1]);
  setup.StuckSeconds = 0.3;
  // As the programs' record, the ring outlives the thread left behind.
  static TBusRing* const lasting = new TBusRing;
  auto writer = std::make_unique<TReceiveWriter>(*lasting, std::move(setup));
  for (int i = 0; i < 20000; ++i) lasting->Push(Frame(0x100, 1, TBusDirection::Rx, i));
  const auto start = std::chrono::steady_clock::now();
  const TReceiveTally tally = writer->Finish();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
  EXPECT_TRUE(tally.GivenUp);
  const std::vector<std::string> news = writer->News();
  ASSERT_EQ(news.size(), 1u);
  EXPECT_EQ(news[0], "the receive file rx.log took nothing for 0.3 s: the frames still waiting are not written to it");
  // The thread left behind ends once its reader is gone; its end of the
  // pipe is its own from now on.
  ::close(pipe[0]);
  writer.reset();
}

TEST_F(ReceiveWriter, WithoutAFileTheReceivedFramesAreStillSummedUp) {
  TReceiveWriter writer(ring, SetupFor(-1));
  ring.Push(Frame(0x100, 1, TBusDirection::Rx, 1));
  ring.Push(Frame(0x100, 1, TBusDirection::Tx, 2));
  const TReceiveTally tally = writer.Finish();
  EXPECT_EQ(tally.Received, 1u);
  EXPECT_EQ(tally.Written + tally.Unwritten, 0u);
  EXPECT_EQ(writer.Table().Size(), 1u);
}

TEST(ReceiveFile, ANewFileOrWhatIsNoFileOfTheDiskButNeverOneThatIsThere) {
  TTestDir dir;
  const std::string there = (dir.Path() / "there.log").string();
  WriteBytes(there, "kept\n");
  const std::string fifo = (dir.Path() / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    const char* name;
    std::string path;
    std::string error;  // "" when it opens
  } cases[] = {
      {"standard output", "-", ""},
      {"a new file", (dir.Path() / "new.log").string(), ""},
      {"/dev/null", "/dev/null", ""},
      {"a file that is there", there, "the receive file " + there + " is there already, and is not written over: name a new one"},
      {"a folder", dir.Path().string(), "the receive file " + dir.Path().string() + " is a folder"},
      {"in a folder that is not there", (dir.Path() / "none" / "rx.log").string(),
       "the receive file " + (dir.Path() / "none" / "rx.log").string() + " cannot be opened: No such file or directory"},
      {"a named pipe nobody reads", fifo, "the receive file " + fifo + " is a named pipe that nobody reads"},
  };
  for (const auto& c : cases) {
    TReceiveFile file;
    std::string error;
    EXPECT_EQ(OpenReceiveFile(c.path, file, error), c.error.empty()) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(file.Fd >= 0, c.error.empty()) << c.name;
  }
  EXPECT_EQ(ReadBytes(there), "kept\n");
  {
    TReceiveFile out;
    std::string error;
    ASSERT_TRUE(OpenReceiveFile("-", out, error));
    EXPECT_EQ(out.Fd, STDOUT_FILENO);
    EXPECT_TRUE(out.Stdout);
    EXPECT_EQ(out.Name, "standard output");
  }
  // A named pipe with its reader: written to as it is.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  TReceiveFile piped;
  std::string error;
  ASSERT_TRUE(OpenReceiveFile(fifo, piped, error)) << error;
  EXPECT_EQ(::write(piped.Fd, "x\n", 2), 2);
  char got[4] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 2);
  ::close(reader);
}

}  // namespace
