#include "sequence_check.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr uint32_t kLineBaud = 833333;

struct TCodeRule {
  uint8_t Code;
  uint8_t MinLength;
  uint8_t MaxLength;
  bool VarnelOnly;
  uint32_t Baud;
};

constexpr TCodeRule kRules[] = {
    {0x52, 0, 0, false, kLineBaud},   {0x53, 32, 32, false, kLineBaud},
    {0x55, 3, 3, false, kLineBaud},   {0x59, 32, 32, true, 2000000},
    {0x5F, 0, 0, true, kLineBaud},    {0x60, 4, 12, false, kLineBaud},
    {0x90, 0, 0, true, kLineBaud},    {0x91, 0, 0, true, kLineBaud},
    {0x92, 22, 22, true, kLineBaud},  {0x93, 22, 22, true, kLineBaud},
};

const TCodeRule* FindRule(uint8_t code) {
  for (const TCodeRule& rule : kRules) {
    if (rule.Code == code) return &rule;
  }
  return nullptr;
}

std::string Prefix(size_t index, uint8_t code) {
  char text[48];
  std::snprintf(text, sizeof text, "frame %zu (%02Xh): ", index, code);
  return text;
}

bool ClosesFilter(const TRecordedFrame& frame) {
  return std::all_of(frame.Bytes.begin() + 2, frame.Bytes.end(), [](uint8_t b) { return b == 0xFF; });
}

}  // namespace

std::vector<std::string> TSequenceCheck::Next(const TRecordedFrame& frame) {
  if (kind_ == TAdapterKind::Slcan) return slcan_.Next(frame);
  const size_t index = index_++;
  if (frame.Bytes.size() < 2) return {"frame " + std::to_string(index) + ": shorter than a frame header"};
  const uint8_t code = frame.Bytes[0];
  const size_t length = frame.Bytes.size() - 2;
  const std::string prefix = Prefix(index, code);
  std::vector<std::string> problems;
  if (!frame.RawLine) problems.push_back(prefix + "line not raw");
  if (frame.Bytes[1] != length) {
    problems.push_back(prefix + "length byte " + std::to_string(frame.Bytes[1]) + " but " +
                       std::to_string(length) + " body bytes");
  }
  const TCodeRule* rule = FindRule(code);
  if (rule == nullptr) {
    problems.push_back(prefix + "unknown code");
    return problems;
  }
  if (rule->VarnelOnly && kind_ == TAdapterKind::Ostrik) problems.push_back(prefix + "Varnel-only code sent to an Ostrik");
  if (frame.Baud != rule->Baud) {
    problems.push_back(prefix + "at " + std::to_string(frame.Baud) + " baud, expected " + std::to_string(rule->Baud));
  }
  if (length < rule->MinLength || length > rule->MaxLength) {
    problems.push_back(prefix + "body of " + std::to_string(length) + " bytes, expected " +
                       std::to_string(rule->MinLength) +
                       (rule->MaxLength == rule->MinLength ? "" : " to " + std::to_string(rule->MaxLength)));
  }
  if (code == 0x60 && phase_ != TPhase::Ready) problems.push_back(prefix + "CAN frame before a bring-up ended");
  Advance(frame);
  return problems;
}

void TSequenceCheck::Advance(const TRecordedFrame& frame) {
  switch (frame.Bytes[0]) {
    case 0x53:
      if (ClosesFilter(frame)) {
        phase_ = TPhase::Idle;
      } else {
        phase_ = kind_ == TAdapterKind::Ostrik ? TPhase::Ending : TPhase::FilterSet;
      }
      break;
    case 0x93:
      if (kind_ == TAdapterKind::Varnel && phase_ == TPhase::FilterSet) phase_ = TPhase::Ending;
      break;
    case 0x52:
      if (phase_ == TPhase::Ending) phase_ = TPhase::Ready;
      break;
    case 0x55:
    case 0x59:
    case 0x5F:
      phase_ = TPhase::Idle;
      break;
    default:
      break;
  }
}

std::vector<std::string> CheckSequence(TAdapterKind kind, const std::vector<TRecordedFrame>& frames) {
  TSequenceCheck check(kind);
  std::vector<std::string> problems;
  for (const TRecordedFrame& frame : frames) {
    std::vector<std::string> found = check.Next(frame);
    problems.insert(problems.end(), found.begin(), found.end());
  }
  return problems;
}
