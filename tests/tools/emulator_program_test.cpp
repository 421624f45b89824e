/*
 * Tests the emulator's command line and then the emulator as a separate process. The argument
 * cases call the parser directly; the process tests spawn the program from the build tree and are
 * skipped if it is not there. A process test reads the port's path from the first line of output,
 * talks to that port through TSlaveLine and ends the program with a signal. Finish waits for the
 * exit, so the record file and the link are examined only after the program has done its last
 * work.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "adapter_frames.h"
#include "emulator_arguments.h"
#include "emulator_fixture.h"
#include "frame_record.h"
#include "test_dir.h"

namespace {

struct TArgumentsCase {
  const char* Name;
  std::vector<std::string> Arguments;
  bool Valid;
  // Called only for valid cases, which is why the invalid ones can leave it null; calling an empty
  // std::function throws.
  std::function<bool(const TEmulatorCommandLine&)> Holds;
};

void PrintTo(const TArgumentsCase& c, std::ostream* out) { *out << c.Name; }

class EmulatorArguments : public ::testing::TestWithParam<TArgumentsCase> {};

TEST_P(EmulatorArguments, ParseIntoTheOptions) {
  const TArgumentsCase& c = GetParam();
  TEmulatorCommandLine line;
  std::string error;
  // A mismatch ends the test here, so Holds never looks at options from a failed parse.
  ASSERT_EQ(ParseEmulatorArguments(c.Arguments, line, error), c.Valid) << error;
  if (c.Valid) {
    EXPECT_TRUE(c.Holds(line));
  } else {
    EXPECT_FALSE(error.empty());
  }
}

using L = const TEmulatorCommandLine&;

// Codes are read as hexadecimal, with or without a closing h. That makes 153 too big: 153h is 339,
// past one byte, though decimal 153 would fit. Numbers must be used up to their last character, so
// 2x fails, and a list may not hold an empty item, as 53 with a trailing comma does.
INSTANTIATE_TEST_SUITE_P(
    Cases, EmulatorArguments,
    ::testing::Values(
        TArgumentsCase{"None", {}, true,
                       [](L l) {
                         // The hang-up default is -1 because 0 is a value of its own, which the
                         // next case passes.
                         return l.Options.Kind == TAdapterKind::Ostrik && !l.Options.LineModel &&
                                l.Options.EchoEveryNth == 1 && l.Options.HangUpAfterFrames == -1 && l.RecordPath.empty();
                       }},
        TArgumentsCase{"All",
                       {"--kind", "varnel", "--line-model", "--silent", "--never-echo", "53,60h", "--foreign", "2",
                        "--zero-reply", "--echo-delay", "150", "--babble", "--hang-up-after", "0", "--every-nth", "2",
                        "--seed", "9", "--record", "out.rec", "--link", "/tmp/adapter"},
                       true,
                       [](L l) {
                         const TEmulatorOptions& o = l.Options;
                         return o.Kind == TAdapterKind::Varnel && o.LineModel && o.Silent &&
                                o.NeverEcho == std::set<uint8_t>{0x53, 0x60} && o.ForeignRepliesFirst == 2 &&
                                o.ZeroCodeReply && o.EchoDelayMs == 150 && o.Babble && o.HangUpAfterFrames == 0 &&
                                o.EchoEveryNth == 2 && o.Seed == 9 && l.RecordPath == "out.rec" &&
                                l.LinkPath == "/tmp/adapter";
                       }},
        TArgumentsCase{"Slcan",
                       {"--kind", "slcan", "--replies", "cr", "--bel-to", "O,t", "--bel-every", "4"},
                       true,
                       [](L l) {
                         const TEmulatorOptions& o = l.Options;
                         return o.Kind == TAdapterKind::Slcan && o.Replies == TSlcanStyle::Done &&
                                o.BelTo == std::set<char>{'O', 't'} && o.BelEveryNth == 4;
                       }},
        TArgumentsCase{"SlcanRepliesNone", {"--replies", "none"}, true,
                       [](L l) { return l.Options.Replies == TSlcanStyle::None; }},
        TArgumentsCase{"UnknownReplies", {"--replies", "Z"}, false, nullptr},
        TArgumentsCase{"BelToAnEmptyLetter", {"--bel-to", "O,,S"}, false, nullptr},
        TArgumentsCase{"BelToAWord", {"--bel-to", "OS"}, false, nullptr},
        TArgumentsCase{"BelEveryZeroth", {"--bel-every", "0"}, false, nullptr},
        TArgumentsCase{"UnknownKind", {"--kind", "other"}, false, nullptr},
        TArgumentsCase{"UnknownOption", {"--fast"}, false, nullptr},
        TArgumentsCase{"MissingValue", {"--foreign"}, false, nullptr},
        TArgumentsCase{"NegativeDelay", {"--echo-delay", "-1"}, false, nullptr},
        TArgumentsCase{"EveryZeroth", {"--every-nth", "0"}, false, nullptr},
        TArgumentsCase{"CodeTooBig", {"--never-echo", "153"}, false, nullptr},
        TArgumentsCase{"EmptyCode", {"--never-echo", "53,"}, false, nullptr},
        TArgumentsCase{"TrailingJunk", {"--foreign", "2x"}, false, nullptr}),
    [](const auto& info) { return info.param.Name; });

// Goes up from the running test binary's directory to its parent and into tools: a binary at
// build/tests/t gives build/tools/pellarin-emu. The working directory plays no part.
std::filesystem::path ProgramPath() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools" / "pellarin-emu";
}

// Runs pellarin-emu with its standard output on a pipe.
class TProgram {
 public:
  // Leaves pid_ at -1 or out_ null when a step fails; FirstLine then returns an empty string and
  // the test fails on that.
  explicit TProgram(const std::vector<std::string>& arguments) {
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the child. Only the copy made by dup2 as its
    // standard output survives, since dup2 does not pass the flag on.
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::vector<std::string> all = {ProgramPath().string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of all, so that vector must be complete before this loop
    // and stay unchanged until the spawn.
    for (std::string& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The end signals as a terminal gives them, whatever this process
    // ignores or blocks (a test run under nohup).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (const int s : {SIGHUP, SIGINT, SIGTERM}) sigaddset(&defaults, s);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Without these flags posix_spawn ignores the signal sets stored above.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    // posix_spawn returns an error number on failure and leaves the pid unspecified, hence the
    // explicit -1.
    if (posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ) != 0) pid_ = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end, or FirstLine would wait forever for a child that
    // ended without printing.
    close(fds[1]);
    // From here the stream owns the read end, and fclose in the destructor closes it.
    out_ = fdopen(fds[0], "r");
  }
  // Ends and reaps a child that the test did not finish, so a failed ASSERT leaves no emulator
  // running.
  ~TProgram() {
    if (pid_ > 0) Finish();
    if (out_ != nullptr) fclose(out_);
  }
  // Blocks until the program prints a line or closes its output. Takes at most 255 characters and
  // drops the newline, so the result can be used as a path.
  std::string FirstLine() {
    char text[256] = {};
    if (out_ == nullptr || fgets(text, sizeof text, out_) == nullptr) return "";
    std::string line = text;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
  }
  // Returns the raw wait status, to be read with WIFEXITED and WEXITSTATUS. Resetting pid_ tells
  // the destructor that the child is already reaped.
  int Finish(int signal = SIGTERM) {
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
};

TEST(EmulatorProgram, NamesThePortThenRecordsTheCommandsOnSigterm) {
  if (!std::filesystem::exists(ProgramPath())) GTEST_SKIP() << "pellarin-emu is not built beside the tests";
  TTestDir dir;
  const std::filesystem::path record = dir.Path() / "run.rec";
  TProgram program({"--kind", "varnel", "--record", record.string()});
  const std::string port = program.FirstLine();
  // rfind with position 0 tests for a prefix: it gives 0 only if the text starts with it.
  ASSERT_EQ(port.rfind("/dev/pts/", 0), 0u) << port;
  {
    TSlaveLine line(port);
    ASSERT_TRUE(line.SetLine(2000000, true));
    ASSERT_TRUE(line.Write(Frame(0x59, TBytes(32, 0))));
    EXPECT_EQ(line.ReadFrame(kGenerous), Frame(0x59, TBytes(32, 0)));
    // The first echo has been read by now, so the speed changes between two commands and not under
    // one. The record must show 2000000 for the first.
    ASSERT_TRUE(line.SetLine(833333, true));
    ASSERT_TRUE(line.Write(Empty(0x5F)));
    EXPECT_EQ(line.ReadFrame(kGenerous), Empty(0x5F));
  }
  // The recording is read only after the program has ended. The status must be a normal exit with
  // 0, not death by the signal.
  const int status = program.Finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::ifstream file(record);
  const std::optional<std::vector<TRecordedFrame>> frames = ReadFrameRecords(file);
  ASSERT_TRUE(frames.has_value());
  ASSERT_EQ(frames->size(), 2u);
  EXPECT_EQ(frames->at(0).Baud, 2000000u);
  EXPECT_EQ(frames->at(1).Bytes, Empty(0x5F));
  EXPECT_TRUE(frames->at(1).RawLine);
}

// The stable name an operator types into COM to rehearse pulling the plug:
// it goes with the device, and a new emulator under the same name plugs
// the adapter back in.
TEST(EmulatorProgram, TheLinkLastsAsLongAsTheDeviceAndComesBackWithTheNextOne) {
  if (!std::filesystem::exists(ProgramPath())) GTEST_SKIP() << "pellarin-emu is not built beside the tests";
  TTestDir dir;
  const std::filesystem::path link = dir.Path() / "adapter";
  TProgram first({"--hang-up-after", "1", "--link", link.string()});
  const std::string device = first.FirstLine();
  ASSERT_EQ(std::filesystem::read_symlink(link), device);
  {
    TSlaveLine line(link.string());
    ASSERT_TRUE(line.SetLine(833333, true));
    ASSERT_TRUE(line.Write(Empty(0x52)));  // the device vanishes on it
    // The device goes some time after the write returns, so the link is polled every 10 ms, for at
    // most kGenerous.
    const auto end = std::chrono::steady_clock::now() + kGenerous;
    while (std::filesystem::is_symlink(link) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(std::filesystem::is_symlink(link)) << "the name outlived the device";
  }

  // Takes over the same link path while the first process still runs, which sets up the check that
  // the first one's exit removes no link but its own.
  TProgram second({"--link", link.string()});
  const std::string again = second.FirstLine();
  EXPECT_EQ(std::filesystem::read_symlink(link), again);
  // The first emulator's end leaves the new device's name alone.
  first.Finish();
  EXPECT_EQ(std::filesystem::read_symlink(link), again);
  second.Finish();
  EXPECT_FALSE(std::filesystem::is_symlink(link));
}

// Closing the emulator's terminal ends it as Ctrl+C does: a name left
// behind would lead to the /dev/pts/N that the next terminal gets.
TEST(EmulatorProgram, EveryEndSignalTakesTheLinkAway) {
  if (!std::filesystem::exists(ProgramPath())) GTEST_SKIP() << "pellarin-emu is not built beside the tests";
  TTestDir dir;
  const std::filesystem::path link = dir.Path() / "adapter";
  // All rounds use the same link path, so each also shows that a new emulator can take a name the
  // previous one gave up.
  for (const int signal : {SIGHUP, SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    TProgram program({"--link", link.string()});
    EXPECT_EQ(std::filesystem::read_symlink(link), program.FirstLine());
    const int status = program.Finish(signal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(std::filesystem::is_symlink(link));
  }
}

}  // namespace
