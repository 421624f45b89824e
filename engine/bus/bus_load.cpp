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
  // The bits put in so far, stuff bits included.
  uint32_t Sent() const { return bits_ + stuffed_; }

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

// CAN FD: start of frame to the BRS bit, at the nominal rate in any
// case; `nominal` gets those bits and the stuff bits among them.  Then
// ESI and the DLC: the data phase, when the frame switches.
TStuffedBits FdHead(uint32_t canId, uint8_t length, bool brs, uint32_t& nominal) {
  TStuffedBits bits;
  bits.Bit(false);  // SOF
  if (IsExtendedId(canId)) {
    const uint32_t id = canId & 0x1FFFFFFFu;
    bits.Put(id >> 18, 11);
    bits.Put(0b11, 2);  // SRR, IDE
    bits.Put(id & 0x3FFFFu, 18);
    bits.Bit(false);    // RRS
  } else {
    bits.Put(canId & 0x7FFu, 11);
    bits.Put(0, 2);     // RRS, IDE
  }
  bits.Put(0b10, 2);    // FDF, res
  // A stuff bit that the BRS bit calls for goes after it, in the data phase.
  nominal = bits.Sent() + 1;
  bits.Bit(brs);
  bits.Bit(false);      // ESI: error active
  bits.Put(DlcOfLength(length), 4);
  return bits;
}

// The CRC field of an FD frame: the stuff count (three bits and parity),
// the CRC of 17 bits (up to 16 data bytes) or 21, and the fixed stuff bits,
// one before the stuff count and one after every four bits after it.
uint32_t FdCrcFieldBits(uint8_t length) {
  const uint32_t crc = length <= 16 ? 17 : 21;
  const uint32_t field = 4 + crc;
  return field + (field + 3) / 4;
}

TFdFrameBits FdBits(const TStuffedBits& bits, uint32_t nominal, uint8_t length, bool brs) {
  const uint32_t total = bits.Sent() + FdCrcFieldBits(length) + kUnstuffedTail;
  if (!brs) return {total, 0};
  return {nominal + kUnstuffedTail, total - nominal - kUnstuffedTail};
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

TFdFrameBits FdFrameBits(uint32_t canId, const uint8_t* data, uint8_t length, bool brs) {
  uint32_t nominal = 0;
  TStuffedBits bits = FdHead(canId, length, brs, nominal);
  for (uint8_t i = 0; i < length; ++i) bits.Put(data[i], 8);
  return FdBits(bits, nominal, length, brs);
}

TFdFrameBits WorstCaseFdFrameBits(uint32_t canId, uint8_t length, bool brs) {
  uint32_t nominal = 0;
  TStuffedBits bits = FdHead(canId, length, brs, nominal);
  bits.PutWorst(8u * length);
  return FdBits(bits, nominal, length, brs);
}

double BitsAtNominalRate(const TFdFrameBits& bits, uint32_t bitRate, uint32_t dataBitRate) {
  if (bits.Data == 0 || dataBitRate == 0 || bitRate == 0) return bits.Nominal + bits.Data;
  return bits.Nominal + static_cast<double>(bits.Data) * bitRate / dataBitRate;
}

namespace {

double ExactBits(const TFrameContent& frame, const uint8_t* data, uint32_t bitRate, uint32_t dataBitRate) {
  if (!frame.Fd) return ExactFrameBits(frame.CanId, data, frame.Length);
  return BitsAtNominalRate(FdFrameBits(frame.CanId, data, frame.Length, frame.Brs), bitRate, dataBitRate);
}

double WorstBits(const TFrameContent& frame, uint32_t bitRate, uint32_t dataBitRate) {
  if (!frame.Fd) return WorstCaseFrameBits(frame.CanId, frame.Length);
  return BitsAtNominalRate(WorstCaseFdFrameBits(frame.CanId, frame.Length, frame.Brs), bitRate, dataBitRate);
}

}  // namespace

TPlannedLoad PlannedLoad(const std::vector<TFrameContent>& enabled, uint32_t bitRate, uint32_t dataBitRate) {
  TPlannedLoad load;
  load.BitRate = bitRate;
  load.DataBitRate = dataBitRate;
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
    exact += perSecond * ExactBits(frame, data, bitRate, dataBitRate);
    worst += perSecond * WorstBits(frame, bitRate, dataBitRate);
  }
  load.ExactPercent = Percent(exact, bitRate);
  load.WorstCasePercent = Percent(worst, bitRate);
  return load;
}

TPlannedLoad PlannedLoadOf(const TLinkBlock& block, uint32_t bitRate, uint32_t dataBitRate,
                           const TTriggerRecord* triggers) {
  std::vector<TFrameContent> enabled;
  for (int k = 0; k < block.MessageCount; ++k) {
    if (block.Messages[k].Enabled.load(std::memory_order_relaxed) == 0) continue;
    if (triggers && TriggerSettingsOf(*triggers, k).Answers()) continue;
    enabled.push_back(FrameOf(block.Messages[k]));
  }
  return PlannedLoad(enabled, bitRate, dataBitRate);
}

std::optional<double> TBusLoadMeter::Sample(const TLinkBlock& block, uint32_t bitRate, double seconds,
                                            uint32_t dataBitRate) {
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
    TFrameContent frame;
    frame.CanId = slot.CanId.load(std::memory_order_relaxed);
    const uint8_t kind = slot.Kind.load(std::memory_order_relaxed);
    frame.Fd = (kind & kSlotFd) != 0;
    frame.Brs = frame.Fd && (kind & kSlotBrs) != 0;
    frame.Length = std::min<uint8_t>(slot.Length.load(std::memory_order_relaxed), frame.Fd ? kMaxFdLength : 8);
    bits += static_cast<double>(since) * ExactBits(frame, data, bitRate, dataBitRate);
  }
  const double elapsed = seconds - at_;
  const bool first = !started_;
  started_ = true;
  at_ = seconds;
  if (first || elapsed <= 0) return std::nullopt;
  return Percent(bits / elapsed, bitRate);
}
