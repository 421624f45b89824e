#include "rule_choice.h"

#include <algorithm>
#include <tuple>

#include "can_frame.h"

namespace {

uint8_t CounterValueIn(const TCounterRule& rule, const uint8_t* data) {
  return static_cast<uint8_t>((data[rule.Byte] >> rule.Start) & ((1u << rule.Width) - 1u));
}

// The rules are sound for the frame and give back its last data.
bool Explains(const TFrameRules& rules, const uint8_t* lastData, uint8_t length) {
  if (!ValidateRules(rules, length).empty()) return false;
  uint8_t data[kMaxFdLength] = {};
  std::copy(lastData, lastData + length, data);
  const uint8_t counter = rules.Counter.On ? CounterValueIn(rules.Counter, lastData) : 0;
  ApplyRules(rules, counter, data, length);
  return std::equal(data, data + length, lastData);
}

}  // namespace

TFrameRules ChooseRules(std::vector<TCounterFit> counters, const std::vector<TChecksumFit>& checksums,
                        const uint8_t* lastData, uint8_t length) {
  const auto order = [](const TCounterFit& f) {
    return std::make_tuple(!f.OuterBitsConstant, f.Rule.Width, f.Rule.Byte, f.Rule.Start);
  };
  std::stable_sort(counters.begin(), counters.end(),
                   [&](const TCounterFit& a, const TCounterFit& b) { return order(a) < order(b); });
  for (const TCounterFit& counter : counters)
    for (const TChecksumFit& checksum : checksums) {
      const TFrameRules both{counter.Rule, checksum.Rule};
      if (checksum.Rule.Byte != counter.Rule.Byte && Explains(both, lastData, length)) return both;
    }
  for (const TCounterFit& counter : counters)
    if (const TFrameRules alone{counter.Rule, {}}; Explains(alone, lastData, length)) return alone;
  for (const TChecksumFit& checksum : checksums)
    if (const TFrameRules alone{{}, checksum.Rule}; Explains(alone, lastData, length)) return alone;
  return {};
}
