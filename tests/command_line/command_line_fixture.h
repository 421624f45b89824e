#pragma once
// The program run without a window, as a test bench or a script runs it:
// the real program file against the adapter emulator on a pseudo-terminal.
// What the tests of its runs share: the program, a template, the emulator
// behind a port of the test's own, and readers of what a run leaves.
//
// Two programs run the command line alike: pellarin, the window's program,
// asked with --headless, and pellarin-cli, which has no window.  ctest runs
// every test here against each (tests/CMakeLists.txt), naming the program
// file in PELLARIN_COMMAND_LINE; run by hand, the tests take the build's
// window program unless that names another.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "adapter_emulator.h"
#include "child_process.h"
#include "command_exchange.h"
#include "file_test_helpers.h"
#include "files_folder.h"
#include "quoted_text.h"
#include "sequence_check.h"
#include "taken_log_names.h"
#include "test_dir.h"

namespace fs = std::filesystem;

inline const std::string kProgram = [] {
  const char* named = std::getenv("PELLARIN_COMMAND_LINE");
  return std::string(named != nullptr && *named != '\0' ? named : PELLARIN_PROGRAM);
}();
// pellarin or pellarin-cli: what its messages begin with and its usage names.
inline const std::string kName = fs::path(kProgram).filename().string();
inline const bool kIsWindowProgram = kName == "pellarin";
inline const fs::path kSourceDir = PELLARIN_SOURCE_DIR;

// The program and what asks it for a run: --headless for the window's
// program; pellarin-cli, which takes it too, is tried without.
inline std::vector<std::string> RunCommand(const std::vector<std::string>& args) {
  std::vector<std::string> command = {kProgram};
  if (kIsWindowProgram) command.push_back("--headless");
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

// The usage's first line up to the run's first options.
inline std::string SynopsisHead() {
  return "usage: " + kName + (kIsWindowProgram ? " --headless" : "") + " --port PORT --template FILE";
}

// Generous: a run under the sanitizers on a busy machine.
inline constexpr std::chrono::seconds kEnd{60};

using TCodes = std::vector<uint8_t>;
inline const TCodes kOstrikBringUp{0x52, 0x55, 0x53, 0x52};
inline const TCodes kOstrikShutDown{0x55, 0x53, 0x52};
inline const TCodes kVarnelBringUp{0x59, 0x5F, 0x52, 0x90, 0x91, 0x55, 0x53, 0x92, 0x93, 0x52, 0x90, 0x91};
inline const TCodes kVarnelShutDown{0x55, 0x53, 0x92, 0x93, 0x52, 0x90, 0x91};

// Two frames that go out (an 11-bit and a 29-bit one) and one that stays off.
inline const std::string kTemplate =
    "Bench partners\r\n500000\r\n4\r\n2\r\n238\r\n393\r\n100\r\n100\r\n"
    "1 0014 00000123 11 22 33\r\n"
    "\r\n"
    "1 0032 80012345 DE AD BE EF\r\n"
    "0 0005 000007FF 01\r\n";

struct TRow {
  std::string Frame, Id, Period, Enabled;
  uint32_t Sent = 0;
};

// The table on standard output, after checking its header.
inline std::vector<TRow> TableOf(const std::string& out) {
  std::istringstream in(out);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "frame\tid\tperiod_ms\tenabled\tsent");
  std::vector<TRow> rows;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    TRow row;
    fields >> row.Frame >> row.Id >> row.Period >> row.Enabled >> row.Sent;
    rows.push_back(row);
  }
  return rows;
}

inline TCodes CodesOf(const std::vector<TRecordedFrame>& frames) {
  TCodes codes;
  for (const TRecordedFrame& f : frames) codes.push_back(f.Bytes.at(0));
  return codes;
}

// A CAN frame as the adapter received it: when, and its data bytes.
struct TWireFrame {
  int64_t Nanos = 0;
  std::vector<uint8_t> Data;
};
using TWire = std::vector<TWireFrame>;

// The CAN frames with this identifier among the frames from index `from` on.
inline TWire WireOf(const std::vector<TRecordedFrame>& frames, uint32_t canId, std::size_t from = 0) {
  uint8_t id[4];
  EncodeCanId(canId, id);
  TWire wire;
  for (std::size_t i = from; i < frames.size(); ++i) {
    const std::vector<uint8_t>& b = frames[i].Bytes;
    if (b.size() >= 6 && b[0] == kCanFrameCode && std::equal(id, id + 4, b.begin() + 2))
      wire.push_back({frames[i].Nanos, std::vector<uint8_t>(b.begin() + 6, b.end())});
  }
  return wire;
}

inline uint32_t ReceivedWithId(const std::vector<TRecordedFrame>& frames, uint32_t canId) {
  return static_cast<uint32_t>(WireOf(frames, canId).size());
}

inline std::vector<fs::path> LogFilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".log") files.push_back(e.path());
  return files;
}

// The status lines on standard error, without their seconds; the seconds
// themselves must be there, to the millisecond.
inline std::vector<std::string> StatusLinesOf(const std::string& err) {
  static const std::regex stamped(R"(^\d+\.\d{3} (.*)$)");
  std::vector<std::string> lines;
  std::istringstream in(err);
  std::string line;
  std::smatch match;
  while (std::getline(in, line))
    if (std::regex_match(line, match, stamped)) lines.push_back(match[1]);
  return lines;
}

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Text a terminal shows as it stands: line ends, printable ASCII and
// valid UTF-8 characters, none of them a control character (C0, DEL, C1).
inline bool SafeForATerminal(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n' || (c >= 0x20 && c < 0x7F)) {
      ++i;
      continue;
    }
    const std::size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    if (c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) return false;  // U+0080 to U+009F
    i += length;
  }
  return true;
}

// A refusal as the programs give one: exit status 2, nothing on standard
// output, and on standard error one line safe for a terminal, of at most
// 600 characters, that holds message.
inline void ExpectOneLineRefusal(TChild& child, const std::string& message) {
  EXPECT_EQ(child.Wait(kEnd), 2) << child.Stderr();
  const std::string err = child.Stderr();
  EXPECT_TRUE(Contains(err, message)) << err;
  EXPECT_TRUE(SafeForATerminal(err)) << err;
  EXPECT_LT(err.size(), 600u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(child.Stdout(), "");
}

class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(TemplateFile(), kTemplate);
    fs::create_directory(Logs());
  }
  void TearDown() override {
    if (emulator) emulator->HangUp();
  }

  // The emulator behind a link of this test's own: a vanished device's
  // number soon goes to another pseudo-terminal.
  void StartEmulator(TEmulatorOptions options = {}) {
    emulator = std::make_unique<TAdapterEmulator>(options);
    ASSERT_TRUE(emulator->Start());
    fs::create_symlink(emulator->SlavePath(), Port());
  }

  // For each case of a table: a new emulator behind the port, an empty
  // log folder.
  void StartCase(TEmulatorOptions options = {}) {
    if (emulator) {
      emulator->HangUp();
      fs::remove(Port());
    }
    fs::remove_all(Logs());
    fs::create_directory(Logs());
    StartEmulator(options);
  }

  std::string Port() const { return (dir.Path() / "adapter").string(); }
  fs::path TemplateFile() const { return dir.Path() / "bench.ini"; }
  fs::path Logs() const { return dir.Path() / "logs"; }

  std::vector<std::string> Args(std::vector<std::string> extra) const { return ArgsOn(Port(), extra); }
  std::vector<std::string> ArgsOn(const std::string& port, const std::vector<std::string>& extra) const {
    std::vector<std::string> args = {"--port", port, "--template", TemplateFile().string(), "--log-dir", Logs().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunCommand(args);
  }

  // No sanitizer or display settings of the test's reach the program.
  static TChildOptions Options(std::vector<std::string> argv) {
    TChildOptions o;
    o.Argv = std::move(argv);
    o.Env = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", std::nullopt}};
    return o;
  }

  // The end of a run that went well: the adapter shut down last, the log
  // file written, the table whole.
  void ExpectAWellEndedRun(const std::string& out) const {
    const TCodes codes = CodesOf(emulator->Frames());
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(TCodes(codes.end() - 3, codes.end()), kOstrikShutDown);
    const std::vector<fs::path> logs = LogFilesIn(Logs());
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_TRUE(Contains(ReadBytes(logs[0]), ": Close " + Port() + "\r\n"));
    if (!out.empty()) {
      EXPECT_EQ(TableOf(out).size(), 3u);
    }
  }

  void WaitForCanFrames(std::size_t count) const {
    ASSERT_TRUE(WaitUntilFrames([&](const std::vector<TRecordedFrame>& f) {
      const TCodes codes = CodesOf(f);
      return std::count(codes.begin(), codes.end(), kCanFrameCode) >= static_cast<long>(count);
    }));
  }
  // One writer of a named pipe, as `echo ... > fifo` is: it opens the
  // pipe once the program has opened it for reading, writes, and goes.
  static void WriteIntoPipe(const fs::path& fifo, const std::string& text) {
    int writer = -1;
    const auto end = std::chrono::steady_clock::now() + kEnd;
    while ((writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 &&
           std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(writer, 0) << "the program never opened the pipe";
    ::fcntl(writer, F_SETFL, 0);
    EXPECT_EQ(::write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(writer);
  }

  // A run (options with --control -) that reads its control lines from a
  // pipe the test writes into: control is the pipe's write end.
  static std::unique_ptr<TChild> StartControlled(TChildOptions options, int& control) {
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC) != 0) return nullptr;
    options.StdinFd = fds[0];
    auto child = std::make_unique<TChild>(options);
    ::close(fds[0]);
    control = fds[1];
    return child;
  }
  // All of text, however long, as the reader takes it.
  static bool WriteAll(int fd, const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
      const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
      if (n <= 0) return false;
      at += static_cast<std::size_t>(n);
    }
    return true;
  }

  // Waits until the frames with this identifier from index `from` on
  // satisfy pred.
  bool WaitForWire(std::size_t from, uint32_t canId, const std::function<bool(const TWire&)>& pred) const {
    return WaitUntilFrames([&](const std::vector<TRecordedFrame>& f) { return pred(WireOf(f, canId, from)); });
  }
  template <typename TPred>
  bool WaitUntilFrames(TPred pred) const {
    const auto end = std::chrono::steady_clock::now() + kEnd;
    while (!pred(emulator->Frames())) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  TTestDir dir;
  std::unique_ptr<TAdapterEmulator> emulator;
};

