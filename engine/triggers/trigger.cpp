#include "trigger.h"

#include <bit>

#include "can_id.h"

namespace {

constexpr uint32_t kExtendedBit = 0x80000000u;
constexpr uint32_t kIdBits29 = 0x1FFFFFFFu;
constexpr uint32_t kIdBits11 = 0x7FFu;

template <typename T>
bool Compared(TCompare op, T value, T threshold) {
  switch (op) {
    case TCompare::Eq: return value == threshold;
    case TCompare::Ne: return value != threshold;
    case TCompare::Lt: return value < threshold;
    case TCompare::Le: return value <= threshold;
    case TCompare::Gt: return value > threshold;
    case TCompare::Ge: return value >= threshold;
  }
  return false;
}

bool PatternHolds(const TTrigger& t, const uint8_t* data, uint8_t length) {
  if (length < t.PatternLength) return false;
  for (uint8_t i = 0; i < t.PatternLength; ++i)
    if (((t.Fixed >> i) & 1u) != 0 && data[i] != t.Pattern[i]) return false;
  return true;
}

bool SignalHolds(const TSignalTest& test, const uint8_t* data, uint8_t length) {
  if (length < test.Reach) return false;
  if (test.Multiplexed) {
    const uint64_t mux = ReadBits(test.Mux.Bits, data, length);
    if (mux < test.MuxLow || mux > test.MuxHigh) return false;
  }
  return RawTestHolds(test.Value, data, length);
}

}  // namespace

TIdMatch ExactId(uint32_t canId) {
  const bool extended = IsExtendedId(canId);
  return {canId & (extended ? kIdBits29 : kIdBits11), extended ? kIdBits29 : kIdBits11, extended};
}

uint32_t NormalId(uint32_t canId) {
  return IsExtendedId(canId) ? (canId & kIdBits29) | kExtendedBit : canId & kIdBits11;
}

bool IdMatches(const TIdMatch& match, uint32_t canId) {
  const bool extended = IsExtendedId(canId);
  if (extended != match.Extended) return false;
  const uint32_t id = canId & (extended ? kIdBits29 : kIdBits11);
  return ((id ^ match.Id) & match.Mask) == 0;
}

bool RawTestHolds(const TRawTest& test, const uint8_t* data, uint8_t length) {
  const TSignalField& f = test.Field;
  const uint64_t bits = ReadBits(f.Bits, data, length);
  switch (f.Type) {
    case TRawType::Unsigned: return Compared(test.Op, bits & LowBits(f.Bits.Length), test.Whole);
    case TRawType::Signed:
      return Compared(test.Op, SignExtend(bits, f.Bits.Length), static_cast<int64_t>(test.Whole));
    case TRawType::Float:
      return Compared(test.Op, static_cast<double>(std::bit_cast<float>(static_cast<uint32_t>(bits))), test.Real);
    case TRawType::Double: return Compared(test.Op, std::bit_cast<double>(bits), test.Real);
  }
  return false;
}

bool TriggerMatches(const TTrigger& t, const TBusFrame& heard) {
  if (heard.Direction != TBusDirection::Rx || (heard.Marks & kBusError) != 0) return false;
  if (!IdMatches(t.Id, heard.Frame.CanId)) return false;
  const bool remote = (heard.Marks & kBusRemote) != 0;
  const TCanFrame& f = heard.Frame;
  switch (t.Kind) {
    case TTriggerKind::Frame: return remote == t.Remote && (remote || PatternHolds(t, f.Data, f.Length));
    case TTriggerKind::Signal: return !remote && SignalHolds(t.Test, f.Data, f.Length);
    case TTriggerKind::Absent: return !remote;
    case TTriggerKind::None: break;
  }
  return false;
}

bool MatchesEveryFrame(const TTrigger& t) {
  if (t.Kind != TTriggerKind::Frame || t.Remote) return false;
  const uint32_t all = t.Id.Extended ? kIdBits29 : kIdBits11;
  const uint64_t patterned = t.PatternLength >= 64 ? ~uint64_t{0} : (uint64_t{1} << t.PatternLength) - 1;
  return (t.Id.Mask & all) == 0 && (t.Fixed & patterned) == 0;
}

bool MatchesOwnFrame(const TTrigger& t, uint32_t canId, const uint8_t* data, uint8_t length, uint64_t ruledBytes) {
  if (!IdMatches(t.Id, canId)) return false;
  switch (t.Kind) {
    case TTriggerKind::Frame: {
      if (t.Remote || length < t.PatternLength) return false;
      TTrigger loose = t;
      loose.Fixed &= ~ruledBytes;
      return PatternHolds(loose, data, length);
    }
    case TTriggerKind::Signal: return SignalHolds(t.Test, data, length);
    default: return false;
  }
}
