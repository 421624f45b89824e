#include "bus_load.h"

#include <algorithm>

#include "can_id.h"
#include "frame_rules.h"

namespace {

constexpr uint32_t kUnstuffedTail = 13;  // CRC delimiter, ACK slot and delimiter, EOF, IFS
constexpr int kCrcBits = 15;
constexpr uint32_t kCrcPolynomial = 0x4599;

// The bits from start of frame to the end of the CRC, as they go out
// before stuffing, and the stuff bits they take.
class TStuffedBits {
 public:
  void Put(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) Bit(((value >> i) & 1u) != 0);
  }
  void Bit(bool bit) {
    const bool crcNext = bit != (((crc_ >> 14) & 1u) != 0);
    crc_ = (crc_ << 1) & 0x7FFFu;
    if (crcNext) crc_ ^= kCrcPolynomial;
    Stuff(bit);
    ++bits_;
  }
  // The CRC of every bit put in so far, which goes out next.
  void PutCrc() {
    const uint32_t crc = crc_;
    for (int i = kCrcBits - 1; i >= 0; --i) {
      Stuff(((crc >> i) & 1u) != 0);
      ++bits_;
    }
  }
  // `free` more bits that may be anything: at most one stuff bit once the
  // run under way reaches five, then one for every four after that.
  void PutWorst(uint32_t free) {
    const uint32_t toFirst = 5 - run_;
    if (free >= toFirst) stuffed_ += 1 + (free - toFirst) / 4;
    bits_ += free;
  }
  // The frame's bits on the bus, stuff bits and the unstuffed tail included.
  uint32_t Total() const { return bits_ + stuffed_ + kUnstuffedTail; }

 private:
  void Stuff(bool bit) {
    if (run_ != 0 && bit == last_) {
      ++run_;
    } else {
      last_ = bit;
      run_ = 1;
    }
    if (run_ == 5) {
      // The stuff bit is of the other value and begins the next run.
      ++stuffed_;
      last_ = !bit;
      run_ = 1;
    }
  }

  uint32_t crc_ = 0;
  uint32_t bits_ = 0;
  uint32_t stuffed_ = 0;
  uint32_t run_ = 0;
  bool last_ = false;
};

// Start of frame, arbitration and control fields of a data frame.
TStuffedBits Head(uint32_t canId, uint8_t length) {
  TStuffedBits bits;
  bits.Bit(false);  // SOF
  if (IsExtendedId(canId)) {
    const uint32_t id = canId & 0x1FFFFFFFu;
    bits.Put(id >> 18, 11);
    bits.Put(0b11, 2);  // SRR, IDE
    bits.Put(id & 0x3FFFFu, 18);
    bits.Put(0, 3);     // RTR, r1, r0
  } else {
    bits.Put(canId & 0x7FFu, 11);
    bits.Put(0, 3);     // RTR, IDE, r0
  }
  bits.Put(length, 4);  // DLC
  return bits;
}

double Percent(double bitsPerSecond, uint32_t bitRate) { return bitRate == 0 ? 0 : bitsPerSecond * 100.0 / bitRate; }

}  // namespace

uint32_t ExactFrameBits(uint32_t canId, const uint8_t* data, uint8_t length) {
  TStuffedBits bits = Head(canId, length);
  for (uint8_t i = 0; i < length; ++i) bits.Put(data[i], 8);
  bits.PutCrc();
  return bits.Total();
}

uint32_t WorstCaseFrameBits(uint32_t canId, uint8_t length) {
  TStuffedBits bits = Head(canId, length);
  bits.PutWorst(8u * length + kCrcBits);
  return bits.Total();
}

TPlannedLoad PlannedLoad(const std::vector<TFrameContent>& enabled, uint32_t bitRate) {
  TPlannedLoad load;
  load.BitRate = bitRate;
  double exact = 0, worst = 0;  // bit/s
  for (const TFrameContent& frame : enabled) {
    if (frame.Period == 0) {
      ++load.PeriodZeroFrames;
      continue;
    }
    uint8_t data[kMaxFdLength];
    std::copy(std::begin(frame.Data), std::end(frame.Data), data);
    if (frame.Rules.Any()) ApplyRules(frame.Rules, frame.Rules.Counter.Min, data, frame.Length);
    const double perSecond = 1000.0 / (static_cast<double>(frame.Period) + 1.0);
    exact += perSecond * ExactFrameBits(frame.CanId, data, frame.Length);
    worst += perSecond * WorstCaseFrameBits(frame.CanId, frame.Length);
  }
  load.ExactPercent = Percent(exact, bitRate);
  load.WorstCasePercent = Percent(worst, bitRate);
  return load;
}

TPlannedLoad PlannedLoadOf(const TLinkBlock& block, uint32_t bitRate) {
  std::vector<TFrameContent> enabled;
  for (int k = 0; k < block.MessageCount; ++k)
    if (block.Messages[k].Enabled.load(std::memory_order_relaxed) != 0) enabled.push_back(FrameOf(block.Messages[k]));
  return PlannedLoad(enabled, bitRate);
}

std::optional<double> TBusLoadMeter::Sample(const TLinkBlock& block, uint32_t bitRate, double seconds) {
  const std::size_t count = block.MessageCount;
  counts_.resize(count, 0);
  double bits = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const TMessageSlot& slot = block.Messages[k];
    const uint32_t sent = slot.SentCount.load(std::memory_order_relaxed);
    // A new bring-up starts the counts from 0 again.
    const uint32_t since = sent >= counts_[k] ? sent - counts_[k] : sent;
    counts_[k] = sent;
    if (since == 0) continue;
    uint8_t data[kMaxFdLength];
    if (!LoadSentData(slot, data)) continue;
    const uint8_t length = std::min<uint8_t>(slot.Length.load(std::memory_order_relaxed), 8);
    bits += static_cast<double>(since) * ExactFrameBits(slot.CanId.load(std::memory_order_relaxed), data, length);
  }
  const double elapsed = seconds - at_;
  const bool first = !started_;
  started_ = true;
  at_ = seconds;
  if (first || elapsed <= 0) return std::nullopt;
  return Percent(bits / elapsed, bitRate);
}
