#pragma once
// A worker thread on its own link block, driven the way the window drives
// it: run parameters and whole command words.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link_block.h"
#include "test_dir.h"
#include "worker.h"
#include "worker_harness.h"

// Polls pred until it holds or the time is up.  Generous bounds only.
inline bool WaitUntil(const std::function<bool()>& pred,
                      std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

class WorkerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    block = std::make_unique<TLinkBlock>();
    block->ExeDir = dir.DirWithSlash();
    block->Command.store(stWorkerDone);
  }

  void TearDown() override {
    if (started_ && RequestWorkerEnd(*block) &&
        !WaitUntil([&] { return Command() == stWorkerDone; }, std::chrono::seconds(10))) {
      ADD_FAILURE() << "the worker did not end";
      // It still holds the block: leave it to the worker rather than free it.
      (void)block.release();
    }
    // The worker frees itself right after its last store.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  // Starts a worker that opens its ports through factory (and puts what
  // its runs hear into receive).
  void StartWorker(TPortFactory factory, TReceiveRecord* receive = nullptr) {
    auto* worker = new TC1(true);
    worker->Link = block.get();
    worker->Receive = receive;
    worker->PortFactory = std::move(factory);
    worker->Resume();
    started_ = true;
    ASSERT_TRUE(WaitUntil([&] { return Command() == cmdAlive; }));
  }

  // One frame slot: enabled, 11-bit unless the id says otherwise.
  void AddSlot(uint32_t canId, uint32_t period, std::vector<uint8_t> data, bool enabled = true) {
    TMessageSlot& s = block->Messages[block->MessageCount++];
    s.Enabled.store(enabled ? 1 : 0);
    s.CanId = canId;
    s.Period = period;
    s.Length = s.Dlc = static_cast<uint8_t>(data.size());
    for (size_t i = 0; i < data.size(); ++i) s.Data[i] = data[i];
  }

  // What Start does: parameters first, then the command word.
  void Start(const std::string& port, uint8_t kind = 0, bool alog = true, bool clog = true,
             TLogFormat format = TLogFormat::Pellarin) {
    TRunParams p = DefaultRunParams();
    p.PortName = port;
    p.AdapterLog = alog;
    p.CanLog = clog;
    p.AdapterKind = kind;
    p.LogFormat = format;
    PublishRunParams(*block, p);
    block->Command.store(cmdAlive | cmdRun, std::memory_order_release);
  }
  void Stop() { block->Command.store(cmdAlive, std::memory_order_release); }
  void ToLog() { block->Command.store(cmdAlive | cmdRun | cmdFlushLog, std::memory_order_release); }

  uint16_t Command() const { return block->Command.load(std::memory_order_acquire); }
  int32_t State() const { return block->State.load(); }
  bool RunEnded() const {
    return block->RunActive.load(std::memory_order_acquire) == 0 && Command() == cmdAlive;
  }

  // Every log file written into the program folder, oldest name first.
  std::vector<std::filesystem::path> LogFiles() const;
  // All lines of all log files, in name order, without their stamps.
  std::vector<std::string> LogTexts() const;

  TTestDir dir;
  std::unique_ptr<TLinkBlock> block;

 private:
  bool started_ = false;
};
