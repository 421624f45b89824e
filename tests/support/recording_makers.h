#pragma once
// Recordings of a bus made in the tests: frames as a recorder stamps them,
// written as candump log lines or as an ASC file; and the frames that a
// template's table puts on the wire, by the worker's schedule with the
// rules applied by the engine's own code.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "frame_line.h"
#include "frame_rules.h"

struct TRecordingFrame {
  int64_t Micros = 0;  // from the start of the recording
  uint32_t CanId = 0;  // bit 31: 29-bit
  std::vector<uint8_t> Data;
  bool Fd = false;     // a CAN FD frame, with bit-rate switching
};

inline constexpr int64_t kRecordingEpoch = 1700000000;  // seconds: the candump log's clock at its start

inline std::string HexBytes(const std::vector<uint8_t>& data, const char* separator) {
  std::string text;
  for (std::size_t i = 0; i < data.size(); ++i) {
    char byte[4];
    std::snprintf(byte, sizeof byte, "%02X", data[i]);
    text += (i == 0 ? "" : separator) + std::string(byte);
  }
  return text;
}

// As `candump -L` writes them: "(1700000000.012345) can0 123#112233", a
// CAN FD frame "... 123##1112233".
inline std::string CandumpLine(const TRecordingFrame& f, const std::string& bus = "can0") {
  char head[64];
  const bool extended = (f.CanId & 0x80000000u) != 0;
  std::snprintf(head, sizeof head, extended ? "(%lld.%06lld) %s %08X#" : "(%lld.%06lld) %s %03X#",
                static_cast<long long>(kRecordingEpoch + f.Micros / 1000000), static_cast<long long>(f.Micros % 1000000),
                bus.c_str(), f.CanId & 0x1FFFFFFFu);
  return head + std::string(f.Fd ? "#1" : "") + HexBytes(f.Data, "") + "\n";
}

inline std::string CandumpText(const std::vector<TRecordingFrame>& frames, const std::string& bus = "can0") {
  std::string text;
  for (const TRecordingFrame& f : frames) text += CandumpLine(f, bus);
  return text;
}

// An ASC frame line: "   0.012345 1  123             Tx   d 3 11 22 33".
inline std::string AscLine(const TRecordingFrame& f, const std::string& tail = "") {
  char head[96];
  const bool extended = (f.CanId & 0x80000000u) != 0;
  char id[16];
  std::snprintf(id, sizeof id, extended ? "%Xx" : "%X", f.CanId & 0x1FFFFFFFu);
  std::snprintf(head, sizeof head, "%4lld.%06lld 1  %-15s Rx   d %zu ", static_cast<long long>(f.Micros / 1000000),
                static_cast<long long>(f.Micros % 1000000), id, f.Data.size());
  return head + HexBytes(f.Data, " ") + tail + "\n";
}

inline const std::string kAscHeader =
    "date Tue Nov 14 10:13:20.000 pm 2023\n"
    "base hex  timestamps absolute\n"
    "internal events logged\n"
    "// version 9.0.0\n"
    "Begin Triggerblock Tue Nov 14 10:13:20.000 pm 2023\n"
    "   0.000000 Start of measurement\n";

inline std::string AscText(const std::vector<TRecordingFrame>& frames) {
  std::string text = kAscHeader;
  for (const TRecordingFrame& f : frames) text += AscLine(f);
  return text + "End TriggerBlock\n";
}

// A frame every `gaps` (in turn, in milliseconds) from `startMs` on, count
// frames, the n-th with data(n).
inline std::vector<TRecordingFrame> FramesWithGaps(uint32_t canId, int64_t startMs, const std::vector<int64_t>& gapsMs, int count,
                                             const std::function<std::vector<uint8_t>(int)>& data) {
  std::vector<TRecordingFrame> frames;
  int64_t ms = startMs;
  for (int n = 0; n < count; ++n) {
    frames.push_back({ms * 1000, canId, data(n)});
    ms += gapsMs[static_cast<std::size_t>(n) % gapsMs.size()];
  }
  return frames;
}

inline std::vector<TRecordingFrame> Merged(std::vector<std::vector<TRecordingFrame>> parts) {
  std::vector<TRecordingFrame> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  std::stable_sort(all.begin(), all.end(), [](const TRecordingFrame& a, const TRecordingFrame& b) { return a.Micros < b.Micros; });
  return all;
}

// What a run of the table puts on the wire for `seconds`, stamped as the
// adapter confirms each frame.  The worker's schedule: at each millisecond
// tick the enabled frames are walked in order, and a frame whose period has
// been passed (more than Period ms since its last send) goes out, after the
// ones before it in that tick, each taking the line's 336 us; the worker
// wakes a little after the tick, by up to 300 us.  The counter counts from
// MIN, and the rules are applied as the worker applies them.
inline std::vector<TRecordingFrame> WireFrames(const std::vector<TTemplateFrame>& table, int seconds, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int64_t> wake(30, 300), echo(0, 60);
  struct TSlot {
    const TTemplateFrame* Frame;
    int64_t LastTick = 0;
    int32_t Counter = -1;
  };
  std::vector<TSlot> sending;
  for (const TTemplateFrame& f : table)
    if (f.Enabled) sending.push_back({&f});
  std::vector<TRecordingFrame> wire;
  int64_t lineFree = 0;
  for (int64_t tick = 1; tick <= seconds * 1000; ++tick) {
    const int64_t woken = tick * 1000 + wake(random);
    for (TSlot& s : sending) {
      const TTemplateFrame& f = *s.Frame;
      if (tick - s.LastTick <= static_cast<int64_t>(f.Period)) continue;
      s.LastTick = tick;
      const TCounterRule& c = f.Rules.Counter;
      const uint8_t counter =
          c.On && s.Counter >= c.Min && s.Counter <= c.Max ? static_cast<uint8_t>(s.Counter) : c.Min;
      uint8_t data[sizeof f.Data];
      std::copy(std::begin(f.Data), std::end(f.Data), data);
      ApplyRules(f.Rules, counter, data, f.Length);
      s.Counter = c.On ? NextCounterValue(c, counter) : counter;
      const int64_t confirmed = std::max(lineFree, woken) + 336 + echo(random);
      lineFree = confirmed;
      wire.push_back({confirmed, f.CanId, std::vector<uint8_t>(data, data + f.Length), f.Fd});
    }
  }
  return wire;
}
