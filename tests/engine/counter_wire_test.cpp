// Alive counters and checksums as the adapter receives them: the worker
// puts them into every frame it builds, so the bus sees each counter step
// exactly once per echoed frame and every checksum matching its frame.

#include <gtest/gtest.h>

#include <map>

#include "adapter_emulator.h"
#include "command_exchange.h"
#include "frame_content.h"
#include "sent_bytes.h"
#include "worker_fixture.h"

// Found by argument-dependent lookup, hence outside the unnamed namespace.
static void PrintTo(TAdapterKind kind, std::ostream* out) {
  *out << (kind == TAdapterKind::Ostrik ? "Ostrik" : "Varnel");
}

namespace {

struct TWireFrame {
  std::vector<uint8_t> Data;
};

// The example: byte 1 low nibble counts 0..14, byte 0 a CRC over
// data identifier 1234h and bytes 1..7.
TFrameContent CountedA() {
  TFrameContent f;
  f.CanId = 0x100;
  f.Length = 8;
  const uint8_t data[8] = {0x00, 0xA0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
  std::copy(data, data + 8, f.Data);
  f.Rules.Counter = {.On = true, .Byte = 1, .Start = 0, .Width = 4, .Min = 0, .Max = 14, .Step = 1};
  f.Rules.Checksum = {.Alg = TChecksumAlg::Crc8H2F, .Byte = 0, .HasDataId = true, .DataId = 0x1234};
  return f;
}

// Bits 2..6 of byte 3 count 3, 5, ..., 19, 3, ... (MIN-MAX 3-20, STEP 2);
// byte 4 is the sum of the others.
TFrameContent CountedB() {
  TFrameContent f;
  f.CanId = 0x80012345;
  f.Length = 5;
  const uint8_t data[5] = {0xDE, 0xAD, 0xBE, 0x83, 0x00};
  std::copy(data, data + 5, f.Data);
  f.Rules.Counter = {.On = true, .Byte = 3, .Start = 2, .Width = 5, .Min = 3, .Max = 20, .Step = 2};
  f.Rules.Checksum = {.Alg = TChecksumAlg::Sum, .Byte = 4};
  return f;
}

uint8_t CounterIn(const TFrameContent& f, const std::vector<uint8_t>& data) {
  const TCounterRule& c = f.Rules.Counter;
  return static_cast<uint8_t>((data.at(c.Byte) >> c.Start) & ((1u << c.Width) - 1u));
}

// The counter values on the wire: the first is MIN; each next one is STEP
// further (wrapping within MIN..MAX) after a frame the worker counted as
// echoed, the same value after one it did not.  So the values advance
// once per counted frame (the last one's advance is not on the wire yet)
// and never skip.  Returns how many frames repeated the value before.
std::size_t ExpectNoValueSkipped(const TFrameContent& slot, const std::vector<TWireFrame>& frames,
                                 uint32_t counted) {
  const TCounterRule& c = slot.Rules.Counter;
  const unsigned range = c.Max - c.Min + 1u;
  EXPECT_EQ(CounterIn(slot, frames.at(0).Data), c.Min) << "the first frame carries MIN";
  std::size_t advances = 0, repeats = 0;
  for (std::size_t i = 1; i < frames.size(); ++i) {
    const unsigned before = CounterIn(slot, frames[i - 1].Data), now = CounterIn(slot, frames[i].Data);
    if (now == before) {
      ++repeats;
      continue;
    }
    EXPECT_EQ(now, c.Min + (before - c.Min + c.Step) % range) << "frame " << i << " skipped a value";
    ++advances;
  }
  EXPECT_TRUE(advances + 1 == counted || advances == counted)
      << advances << " advances on the wire, " << counted << " frames counted";
  return repeats;
}

// What the checksum byte must hold, worked out here from the bytes on the
// wire and the rule's definition.
uint8_t ExpectedChecksum(const TFrameContent& f, const std::vector<uint8_t>& data) {
  const TChecksumRule& s = f.Rules.Checksum;
  std::vector<uint8_t> covered;
  if (s.HasDataId) covered = {static_cast<uint8_t>(s.DataId & 0xFF), static_cast<uint8_t>(s.DataId >> 8)};
  for (std::size_t i = 0; i < data.size(); ++i)
    if (i != s.Byte) covered.push_back(data[i]);
  return ChecksumOf(s.Alg, covered.data(), covered.size());
}

class CounterWire : public WorkerFixture, public ::testing::WithParamInterface<TAdapterKind> {
 protected:
  void Load(const std::vector<TFrameContent>& frames) {
    for (std::size_t k = 0; k < frames.size(); ++k) {
      block->Messages[k].Enabled.store(1);
      StoreFrame(*block, static_cast<int>(k), frames[k]);
    }
    block->MessageCount = static_cast<uint8_t>(frames.size());
  }
  void Run(const TEmulatorOptions& options, uint32_t framesEach) {
    emulator = std::make_unique<TAdapterEmulator>(options);
    ASSERT_TRUE(emulator->Start());
    StartWorker(MakeSystemSerialPort);
    Start(emulator->SlavePath(), options.Kind == TAdapterKind::Varnel ? 1 : 0, false, true);
    ASSERT_TRUE(WaitUntil(
        [&] {
          for (int k = 0; k < block->MessageCount; ++k)
            if (block->Messages[k].SentCount.load() < framesEach) return false;
          return true;
        },
        std::chrono::seconds(60)));
    Stop();
    ASSERT_TRUE(WaitUntil([&] { return RunEnded(); }, std::chrono::seconds(10)));
  }
  // Each slot's CAN frames in wire order, by the identifier bytes.
  std::map<uint32_t, std::vector<TWireFrame>> FramesById() const {
    std::map<uint32_t, std::vector<TWireFrame>> out;
    for (const TRecordedFrame& frame : emulator->Frames()) {
      const auto& b = frame.Bytes;
      if (b.at(0) != kCanFrameCode) continue;
      const uint32_t key = uint32_t{b[2]} << 24 | uint32_t{b[3]} << 16 | uint32_t{b[4]} << 8 | b[5];
      out[key].push_back({std::vector<uint8_t>(b.begin() + 6, b.end())});
    }
    return out;
  }
  static uint32_t Key(uint32_t canId) {
    uint8_t id[4];
    EncodeCanId(canId, id);
    return uint32_t{id[0]} << 24 | uint32_t{id[1]} << 16 | uint32_t{id[2]} << 8 | id[3];
  }

  std::unique_ptr<TAdapterEmulator> emulator;
};

TEST_P(CounterWire, EachSlotsCounterStepsOncePerFrameAndEveryChecksumMatches) {
  std::vector<TFrameContent> slots{CountedA(), CountedB()};
  for (TFrameContent& s : slots) s.Period = 2;
  Load(slots);
  Run({.Kind = GetParam()}, 200);

  const auto byId = FramesById();
  for (std::size_t k = 0; k < slots.size(); ++k) {
    const TFrameContent& slot = slots[k];
    SCOPED_TRACE(slot.CanId);
    const auto it = byId.find(Key(slot.CanId));
    ASSERT_NE(it, byId.end());
    const std::vector<TWireFrame>& frames = it->second;
    ASSERT_GE(frames.size(), 200u);
    // An adapter that echoes everything: the values run MIN, MIN+STEP, ...
    // with no repeat (but for an echo that a very busy machine delivered
    // past the reply's 100 ms, which the count then shows too).
    const uint32_t counted = block->Messages[k].SentCount.load();
    const std::size_t repeats = ExpectNoValueSkipped(slot, frames, counted);
    EXPECT_LE(repeats, frames.size() - counted);
    const TCounterRule& c = slot.Rules.Counter;
    const uint8_t fieldMask = static_cast<uint8_t>(((1u << c.Width) - 1u) << c.Start);
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const std::vector<uint8_t>& data = frames[i].Data;
      ASSERT_EQ(data.size(), slot.Length);
      EXPECT_EQ(data[slot.Rules.Checksum.Byte], ExpectedChecksum(slot, data)) << "frame " << i;
      // The counter's byte keeps its other bits; the other bytes are the slot's.
      EXPECT_EQ(data[c.Byte] & ~fieldMask, slot.Data[c.Byte] & ~fieldMask);
      for (uint8_t b = 0; b < slot.Length; ++b) {
        if (b == c.Byte || b == slot.Rules.Checksum.Byte) continue;
        EXPECT_EQ(data[b], slot.Data[b]) << "byte " << int{b};
      }
    }
  }
  // The grid shows the bytes of the last frame the adapter echoed.
  const std::vector<TWireFrame>& first = byId.at(Key(slots[0].CanId));
  if (block->Messages[0].SentCount.load() == first.size()) {
    EXPECT_EQ(SentBytes(block->Messages[0]), first.back().Data);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, CounterWire, ::testing::Values(TAdapterKind::Ostrik, TAdapterKind::Varnel),
                         [](const auto& info) { return info.param == TAdapterKind::Ostrik ? "Ostrik" : "Varnel"; });

// An adapter that answers every other command: a frame that was not echoed
// goes out again with the same counter value, so none is ever skipped.
TEST_F(CounterWire, AFrameNotEchoedIsSentAgainWithTheSameCounterValue) {
  TFrameContent slot = CountedB();
  slot.Period = 1;
  Load({slot});
  Run({.EchoEveryNth = 2}, 6);

  const std::vector<TWireFrame> frames = FramesById().at(Key(slot.CanId));
  ASSERT_GE(frames.size(), 11u);
  const std::size_t repeats = ExpectNoValueSkipped(slot, frames, block->Messages[0].SentCount.load());
  EXPECT_GE(repeats, 5u) << "every frame that went unanswered is sent again with its value";
}

}  // namespace
