// Input of any size through the real programs: a wrong path (/dev/zero,
// /dev/urandom), a pipe that never ends, a file of gigabytes or a line of
// megabytes is refused quickly with a message that names the file and the
// bound, in memory that stays small; the program is given an address space
// a reader without bounds would soon exhaust.

#include <atomic>

#include "command_line_fixture.h"

using namespace std::chrono_literals;

namespace {

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer maps terabytes of shadow at start and keeps freed
// memory in quarantine: its own limit stands in for the address space.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Far above what the bounds let a reader hold (a database of 64 MiB read
// from a pipe at most, with the copy its buffer grows through), far below
// what reading without them takes within seconds.
constexpr long kMostResidentKb = (kSanitized ? 1024 : 400) * 1024;
constexpr std::size_t kAddressSpace = std::size_t{1} << 30;

// A writer of a named pipe that opens it once the program has, writes
// `start` and then `again` without end, or nothing more; it never closes the
// pipe while the program reads.
class TEndlessWriter {
 public:
  TEndlessWriter(const fs::path& fifo, std::string start, std::string again)
      : thread_([this, fifo, start = std::move(start), again = std::move(again)] {
          // A reader that has gone makes the write fail, not end the test.
          sigset_t pipe;
          sigemptyset(&pipe);
          sigaddset(&pipe, SIGPIPE);
          pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
          int fd = -1;
          while (!stop_ && (fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0)
            std::this_thread::sleep_for(2ms);
          if (fd < 0) return;
          Write(fd, start);
          while (!stop_ && !again.empty()) Write(fd, again);
          while (!stop_) std::this_thread::sleep_for(2ms);
          ::close(fd);
        }) {}
  ~TEndlessWriter() {
    stop_ = true;
    thread_.join();
  }

 private:
  void Write(int fd, const std::string& text) {
    for (std::size_t at = 0; at < text.size() && !stop_;) {
      const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
      if (n > 0) at += static_cast<std::size_t>(n);
      else if (errno == EAGAIN) std::this_thread::sleep_for(1ms);
      else return;  // the program has gone
    }
  }
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class InputBounds : public CommandLine {
 protected:
  // The program in an address space a reader without bounds soon uses up.
  static TChildOptions Bounded(const std::vector<std::string>& argv) {
    TChildOptions options = Options(argv);
    if (kSanitized) {
      const char* asan = std::getenv("ASAN_OPTIONS");
      options.Env.emplace_back("ASAN_OPTIONS", std::string(asan ? asan : "") + ":hard_rss_limit_mb=2048");
    } else {
      options.AddressSpaceLimit = kAddressSpace;
    }
    return options;
  }
  // Refused with status 2, a line of stderr safe for a terminal that holds message,
  // nothing on stdout, in bounded memory.
  static void ExpectRefused(const std::vector<std::string>& argv, const std::string& message) {
    TChild child(Bounded(argv));
    EXPECT_EQ(child.Wait(kEnd), 2) << child.Stderr();
    const std::string err = child.Stderr();
    EXPECT_TRUE(Contains(err, message)) << err;
    EXPECT_TRUE(SafeForATerminal(err)) << err;
    EXPECT_LT(err.size(), 600u) << err;
    EXPECT_EQ(child.Stdout(), "");
    EXPECT_LT(child.MaxResidentKb(), kMostResidentKb);
  }
  fs::path Fifo(const std::string& name) const {
    const fs::path fifo = dir.Path() / name;
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    return fifo;
  }
  // A plain file of this size that takes no room on the disk.
  fs::path Sparse(const std::string& name, off_t size) const {
    const fs::path file = dir.Path() / name;
    WriteBytes(file, "");
    EXPECT_EQ(::truncate(file.c_str(), size), 0);
    return file;
  }
};

const std::string kNoRecordingLine =
    "line 1: longer than 65536 characters, more than any line of a recording holds; no template was made.\n";

TEST_F(InputBounds, ARecordingWithoutEndOrWithALineOfMegabytesIsRefusedAtTheLineBound) {
  ExpectRefused({kProgram, "--template-from", "/dev/zero"}, kName + ": Recording /dev/zero, " + kNoRecordingLine);
  const fs::path fifo = Fifo("endless.log");
  TEndlessWriter writer(fifo, "", std::string(65536, 'A'));
  ExpectRefused({kProgram, "--template-from", fifo.string()}, kName + ": Recording " + fifo.string() + ", " + kNoRecordingLine);
  // Lines of a candump log, then one of a megabyte.
  const fs::path log = dir.Path() / "long.log";
  WriteBytes(log, "(1700000000.000000) can0 123#11\n(1700000000.010000) can0 123#" + std::string(1 << 20, '1') + "\n");
  ExpectRefused({kProgram, "--template-from", log.string()},
                kName + ": Recording " + log.string() +
                    ", line 2: longer than 65536 characters, more than any line of a recording holds;");
  // Random bytes: refused at their first line, which is quoted escaped.
  ExpectRefused({kProgram, "--template-from", "/dev/urandom"}, kName + ": Recording /dev/urandom, line ");
}

TEST_F(InputBounds, ADatabaseLargerThanAnyIsRefusedWithoutReadingItAll) {
  const std::string bound = ": larger than 64 MiB, more than any database holds; no template was made.\n";
  const fs::path huge = Sparse("huge.dbc", off_t{8} << 30);
  ExpectRefused({kProgram, "--template-from", huge.string()}, kName + ": " + huge.string() + bound);
  // A database that never ends: comment lines without end.
  const fs::path fifo = Fifo("endless.dbc");
  TEndlessWriter writer(fifo, "VERSION \"\"\nBU_: A\n", "CM_ \"" + std::string(4000, 'c') + "\";\n");
  ExpectRefused({kProgram, "--template-from", fifo.string()}, kName + ": " + fifo.string() + bound);
}

TEST_F(InputBounds, ATemplateLargerThanAnyOrWithALineOfMegabytesIsRefusedBeforeTheRun) {
  const std::string bound = ": larger than 1 MiB, more than any template holds.\n";
  const fs::path fifo = Fifo("endless.ini");
  TEndlessWriter writer(fifo, "Title\r\n500000\r\n", "1 0064 00000100 11 22 33\r\n");
  const fs::path huge = Sparse("huge.ini", off_t{8} << 30);
  for (const std::string& path : {std::string("/dev/zero"), std::string("/dev/urandom"), fifo.string(), huge.string()}) {
    SCOPED_TRACE(path);
    ExpectRefused(RunCommand({"--port", Port(), "--template", path}), kName + ": Template " + path + bound);
  }
  WriteBytes(TemplateFile(), kTemplate + "1 0064 00000100 11 22 33  " + std::string(100000, 'c') + "\r\n");
  ExpectRefused(RunCommand({"--port", Port(), "--template", TemplateFile().string()}),
                kName + ": Template " + TemplateFile().string() +
                    ": line 12 is longer than 65536 characters, more than any line of a template holds.\n");
}

// A template is read whole before the run starts: a pipe whose writer
// gives a little and then nothing, without ending it, is waited for 30 s.
TEST_F(InputBounds, ATemplateFromAPipeThatStallsWithoutEndingIsRefusedAfterHalfAMinute) {
  // Half a minute of waiting once is enough: both programs read templates alike.
  if (kIsWindowProgram) GTEST_SKIP() << "pellarin-cli's run of it stands for both programs";
  const fs::path fifo = Fifo("stalled.ini");
  TEndlessWriter writer(fifo, "Title\r\n500000\r\n", "");
  const auto start = std::chrono::steady_clock::now();
  ExpectRefused(RunCommand({"--port", Port(), "--template", fifo.string()}),
                kName + ": Template " + fifo.string() + ": nothing came for 30 s, and the input has not ended.\n");
  EXPECT_GE(std::chrono::steady_clock::now() - start, 29s);
}

TEST_F(InputBounds, AControlLineOfMegabytesIsRefusedAndTheRunGoesOn) {
  StartEmulator();
  int pipeFds[2];
  ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
  TChildOptions options = Bounded(Args({"--control", "-"}));
  options.StdinFd = pipeFds[0];
  TChild child(options);
  ::close(pipeFds[0]);
  WaitForCanFrames(3);
  const std::string lines = "data 0 " + std::string(8 << 20, '1') + "\ndata 0 AB\n";
  for (std::size_t at = 0; at < lines.size();) {
    const ssize_t n = ::write(pipeFds[1], lines.data() + at, lines.size() - at);
    ASSERT_GT(n, 0);
    at += static_cast<std::size_t>(n);
  }
  const std::size_t mark = emulator->FrameCount();
  ASSERT_TRUE(WaitForWire(mark, 0x123, [](const TWire& w) { return !w.empty() && w.back().Data == std::vector<uint8_t>{0xAB}; }));
  ::close(pipeFds[1]);
  child.Signal(SIGTERM);
  ASSERT_EQ(child.Wait(kEnd), 0) << child.Stderr();
  EXPECT_TRUE(Contains(child.Stderr(), kName + ": control line 1: the line is longer than 256 characters; nothing changed\n"))
      << child.Stderr().substr(0, 2000);
  EXPECT_LT(child.Stderr().size(), 2000u);
  EXPECT_LT(child.MaxResidentKb(), kMostResidentKb);
}

}  // namespace
