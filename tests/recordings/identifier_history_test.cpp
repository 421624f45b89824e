// The gaps of one identifier whatever its frames' times: far apart, gone
// back, at the ends of what a time can be, each gives a gap rather than an
// overflow (the readers keep their times within 0 .. kLatestStampMicros;
// the history does not count on it).

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "identifier_history.h"

namespace {

constexpr int64_t kMin = std::numeric_limits<int64_t>::min(), kMax = std::numeric_limits<int64_t>::max();

TEST(IdentifierHistory, FramesAtAnyTimesGiveTheirGapWithoutOverflow) {
  const std::string longest = ": gaps above 65536 ms, longer than a period can be";
  const std::string none = ": gaps under 1 ms, a burst rather than a period";
  const struct {
    int64_t first, second;
    std::string tail;  // what the frame's comment ends in
  } cases[] = {
      {0, kLatestStampMicros, longest},
      {kLatestStampMicros, 0, none},  // gone back: no gap
      {0, 10'499, " 10 ms apart"},
      {0, 10'500, " 11 ms apart"},
      {kMin, kMax, longest},
      {-1, kMax, longest},
      {kMax, kMin, none},
      {1, kMin, none},
      {kMax - 20'000, kMax, " 20 ms apart"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
    TIdentifierHistory history;
    TLoggedFrame frame;
    frame.Length = 1;
    frame.Micros = c.first;
    history.Add(frame);
    frame.Micros = c.second;
    history.Add(frame);
    const std::string tail = history.TemplateFrame(0x123).Tail;
    EXPECT_TRUE(tail.ends_with(c.tail)) << tail;
  }
}

}  // namespace
