#pragma once
// Runs of the worker, through the real serial port, against an emulated
// adapter that misbehaves.
//
// The worker reaches the emulator's device through a link in the test
// folder rather than by the device's own name: when a device vanishes, the
// kernel soon hands its number to the next pseudo-terminal opened anywhere
// (another test, another test binary), and a run that retries by that name
// would then talk to a stranger.  Removing the link makes every later open
// fail the way a vanished device does, for as long as the test needs.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "adapter_emulator.h"
#include "traffic_log.h"
#include "worker_fixture.h"

using TCodes = std::vector<uint8_t>;

inline constexpr uint8_t kCanCode = 0x60;

// Stop, a close and every wait for the worker: generous, as CI is slow.
inline constexpr std::chrono::seconds kEndBound{10};

inline const TCodes kOstrikBringUp{0x52, 0x55, 0x53, 0x52};

inline size_t CountOf(const std::vector<std::string>& lines, const std::string& text) {
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), text));
}

inline size_t CountStarting(const std::vector<std::string>& lines, const std::string& prefix) {
  return static_cast<size_t>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

// The lines that begin with prefix, in order.
inline std::vector<std::string> LinesStarting(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> out;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(out),
               [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  return out;
}

// What follows "TxD: " or "RxD: " in the lines that begin so, in order.
inline std::vector<std::string> FrameTextsOf(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& l : LinesStarting(lines, prefix)) out.push_back(l.substr(prefix.size()));
  return out;
}

// All lines of the log files in folder, in name order, without stamps.
inline std::vector<std::string> LogLinesIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().extension() == ".log") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::vector<std::string> lines;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::string line;
    // "0000000153: text\r"
    while (std::getline(in, line))
      if (line.size() >= 13) lines.push_back(line.substr(12, line.size() - 13));
  }
  return lines;
}

inline size_t CountCode(const TCodes& codes, uint8_t code) {
  return static_cast<size_t>(std::count(codes.begin(), codes.end(), code));
}

class FaultFixture : public WorkerFixture {
 protected:
  // The one frame most cases send, and its CLOG line.
  static constexpr uint32_t kSlotId = 0x123;
  static inline const std::string kClogLine = "TxD(CAN11): 00000123: 11 22 33 ";

  void AddTheSlot(uint32_t period) { AddSlot(kSlotId, period, {0x11, 0x22, 0x33}); }

  // Starts the emulator, links Port() to its device and starts a worker on
  // the real serial port (whose runs hear the bus into receive, if given).
  void StartEmulator(const TEmulatorOptions& options, TReceiveRecord* receive = nullptr) {
    emulator = std::make_unique<TAdapterEmulator>(options);
    ASSERT_TRUE(emulator->Start());
    port_ = (dir.Path() / "adapter").string();
    std::filesystem::create_symlink(emulator->SlavePath(), port_);
    StartWorker(MakeSystemSerialPort, receive);
  }

  // A worker still caught in an exchange with a misbehaving line must not
  // outlive the test's link block: with the device gone, every exchange
  // ends at once and the end request gets through.
  void TearDown() override {
    if (emulator) emulator->HangUp();
    for (const auto& gone : unplugged_) gone->HangUp();
    WorkerFixture::TearDown();
  }

  // The adapter comes back as a new device under the same name, as a
  // re-plugged adapter does under its /dev/serial/by-id name: a new
  // emulator, and the link moved to it in one step.  The old emulator's
  // record stays readable.
  void Replug(const TEmulatorOptions& options) {
    unplugged_.push_back(std::move(emulator));
    emulator = std::make_unique<TAdapterEmulator>(options);
    ASSERT_TRUE(emulator->Start());
    const std::string fresh = port_ + ".new";
    std::filesystem::create_symlink(emulator->SlavePath(), fresh);
    std::filesystem::rename(fresh, port_);
  }

  const std::string& Port() const { return port_; }

  // From now on every open of Port() fails with ENOENT; a port already
  // open stays open.
  void CutPort() { std::filesystem::remove(port_); }

  void StartRun(uint8_t kind = 0, bool alog = true, bool clog = true, TLogFormat format = TLogFormat::Pellarin) {
    Start(port_, kind, alog, clog, format);
  }

  // Stop, as the window does it, and wait for the run to end.
  void StopAndWait() {
    Stop();
    ASSERT_TRUE(WaitUntil([&] { return RunEnded(); }, kEndBound)) << "Stop did not end the run";
  }

  // The window's close, and the wait for the worker's last store.
  void CloseAndWait() {
    ASSERT_TRUE(RequestWorkerEnd(*block));
    ASSERT_TRUE(WaitUntil([&] { return Command() == stWorkerDone; }, kEndBound)) << "the worker did not end";
  }

  TCodes Codes() const {
    TCodes codes;
    for (const TRecordedFrame& f : emulator->Frames()) codes.push_back(f.Bytes.at(0));
    return codes;
  }

  // Each recorded frame as the log shows it after "TxD: ".
  std::vector<std::string> FrameTexts() const {
    std::vector<std::string> texts;
    for (const TRecordedFrame& f : emulator->Frames())
      texts.push_back(HexDump(f.Bytes.data(), 1, static_cast<int32_t>(f.Bytes.size())));
    return texts;
  }

  bool WaitForCodes(size_t count) const { return emulator->WaitForFrames(count, kEndBound); }

  uint32_t Sent() const { return block->Messages[0].SentCount.load(); }
  uint32_t OsError() const { return block->OsError.load(); }
  uint32_t LinkError() const { return block->LinkError.load(); }

  // Every counted frame has its CLOG line, and no other frame has one.
  void ExpectEveryCountedFrameLogged(const std::vector<std::string>& log) const {
    EXPECT_EQ(CountOf(log, kClogLine), Sent());
    EXPECT_EQ(CountStarting(log, "TxD(CAN"), Sent());
  }

  std::unique_ptr<TAdapterEmulator> emulator;

 private:
  std::string port_;
  std::vector<std::unique_ptr<TAdapterEmulator>> unplugged_;
};
