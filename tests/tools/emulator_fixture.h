#pragma once
// An emulator with the program's end of its line open.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "adapter_emulator.h"
#include "slave_line.h"

using namespace std::chrono_literals;

// Long enough for any scheduling hiccup; quiet enough to call a line silent.
inline constexpr std::chrono::milliseconds kGenerous = 5000ms;
inline constexpr std::chrono::milliseconds kQuiet = 300ms;

class TEmulatorFixture : public ::testing::Test {
 protected:
  void StartEmulator(const TEmulatorOptions& options, uint32_t baud = 833333, bool raw = true) {
    emulator_ = std::make_unique<TAdapterEmulator>(options);
    ASSERT_TRUE(emulator_->Start());
    line_ = std::make_unique<TSlaveLine>(emulator_->SlavePath());
    ASSERT_GE(line_->Fd(), 0);
    ASSERT_TRUE(line_->SetLine(baud, raw));
  }

  // The replies to the last command: `expected` frames, waited for
  // generously, and whatever more comes before the line goes quiet.
  std::vector<TBytes> Replies(size_t expected) { return line_->ReadFrames(expected, kGenerous, kQuiet); }

  std::unique_ptr<TAdapterEmulator> emulator_;
  std::unique_ptr<TSlaveLine> line_;  // closed before the emulator goes
};
