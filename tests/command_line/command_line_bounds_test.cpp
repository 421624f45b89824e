// Input of any size through the real programs: a wrong path (/dev/zero,
// /dev/urandom), a pipe that never ends, a file of gigabytes or a line of
// megabytes is refused quickly with a message that names the file and the
// bound, in memory that stays small; the program is given an address space
// a reader without bounds would soon exhaust.

#include "command_line_fixture.h"
#include "pipe_writer.h"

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
  // Refused in one line that holds message, in bounded memory.
  static void ExpectRefused(const std::vector<std::string>& argv, const std::string& message) {
    TChild child(Bounded(argv));
    ExpectOneLineRefusal(child, message);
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
  TPipeWriter writer(fifo, "", std::string(65536, 'A'));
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
  TPipeWriter writer(fifo, "VERSION \"\"\nBU_: A\n", "CM_ \"" + std::string(4000, 'c') + "\";\n");
  ExpectRefused({kProgram, "--template-from", fifo.string()}, kName + ": " + fifo.string() + bound);
}

TEST_F(InputBounds, ATemplateLargerThanAnyOrWithALineOfMegabytesIsRefusedBeforeTheRun) {
  const std::string bound = ": larger than 1 MiB, more than any template holds.\n";
  const fs::path fifo = Fifo("endless.ini");
  TPipeWriter writer(fifo, "Title\r\n500000\r\n", "1 0064 00000100 11 22 33\r\n");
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
  TPipeWriter writer(fifo, "Title\r\n500000\r\n");
  const auto start = std::chrono::steady_clock::now();
  ExpectRefused(RunCommand({"--port", Port(), "--template", fifo.string()}),
                kName + ": Template " + fifo.string() + ": nothing came for 30 s, and the input has not ended.\n");
  EXPECT_GE(std::chrono::steady_clock::now() - start, 29s);
}

TEST_F(InputBounds, AControlLineOfMegabytesIsRefusedAndTheRunGoesOn) {
  StartEmulator();
  int control = -1;
  const std::unique_ptr<TChild> child = StartControlled(Bounded(Args({"--control", "-"})), control);
  ASSERT_TRUE(child);
  WaitForCanFrames(3);
  ASSERT_TRUE(WriteAll(control, "data 0 " + std::string(8 << 20, '1') + "\ndata 0 AB\n"));
  const std::size_t mark = emulator->FrameCount();
  ASSERT_TRUE(WaitForWire(mark, 0x123, [](const TWire& w) { return !w.empty() && w.back().Data == std::vector<uint8_t>{0xAB}; }));
  ::close(control);
  child->Signal(SIGTERM);
  ASSERT_EQ(child->Wait(kEnd), 0) << child->Stderr();
  EXPECT_TRUE(Contains(child->Stderr(), kName + ": control line 1: the line is longer than 256 characters; nothing changed\n"))
      << child->Stderr().substr(0, 2000);
  EXPECT_LT(child->Stderr().size(), 2000u);
  EXPECT_LT(child->MaxResidentKb(), kMostResidentKb);
}

TEST_F(InputBounds, AControlInputThatNeverEndsItsLineIsRefusedOnceAndTheRunGoesOn) {
  StartEmulator();
  TChild child(Bounded(Args({"--control", "/dev/zero", "--seconds", "1"})));
  ASSERT_EQ(child.Wait(kEnd), 0) << child.Stderr().substr(0, 2000);
  const std::string refusal = kName + ": control line 1: the line is longer than 256 characters; nothing changed\n";
  const std::string err = child.Stderr();
  EXPECT_TRUE(Contains(err, refusal)) << err.substr(0, 2000);
  EXPECT_EQ(err.find(refusal), err.rfind(refusal)) << "refused more than once";
  EXPECT_LT(child.MaxResidentKb(), kMostResidentKb);
  const std::vector<TRow> rows = TableOf(child.Stdout());
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_GT(rows[0].Sent, 0u);
}

}  // namespace
