// Frames as candump -L lines, in every kind candump itself writes, with
// and without python-can's direction marks.

#include "candump_text.h"

#include <gtest/gtest.h>

#include "bus_frame_makers.h"

namespace {

TBusFrame Frame(uint32_t canId, std::initializer_list<uint8_t> data, uint8_t marks = 0,
                TBusDirection direction = TBusDirection::Rx) {
  TBusFrame f = BusFrameOf(canId, data, direction, 1700000000123456789LL);
  f.Marks = marks;
  return f;
}

TBusFrame Fd(TBusFrame f, bool brs) {
  f.Frame.Fd = true;
  f.Frame.Brs = brs;
  return f;
}

struct LineCase {
  TBusFrame Frame;
  bool Marked;
  const char* Line;
};

TEST(CandumpText, EveryKindOfFrameAsCandumpWritesIt) {
  TBusFrame error = Frame(0, {0, 0, 0, 0, 0, 0, 0x7F, 0x80}, kBusError);
  error.ErrorClass = 0x240;
  TBusFrame remote = Frame(0x80000123, {}, kBusRemote);
  remote.Frame.Length = 3;
  const LineCase cases[] = {
      {Frame(0x123, {0x11, 0x22}), false, "(1700000000.123456) can0 123#1122\n"},
      {Frame(0x123, {}), false, "(1700000000.123456) can0 123#\n"},
      {Frame(0x80000123, {0xAB}), false, "(1700000000.123456) can0 00000123#AB\n"},
      {Frame(0x800, {0xAB}), false, "(1700000000.123456) can0 00000800#AB\n"},
      {Frame(0x123, {0x11}), true, "(1700000000.123456) can0 123#11 R\n"},
      {Frame(0x123, {0x11}, 0, TBusDirection::Tx), true, "(1700000000.123456) can0 123#11 T\n"},
      {Fd(Frame(0x7FF, {1, 2}), true), true, "(1700000000.123456) can0 7FF##10102 R\n"},
      {Fd(Frame(0x7FF, {1, 2}, kBusEsi), false), false, "(1700000000.123456) can0 7FF##20102\n"},
      {Fd(Frame(0x7FF, {}, kBusEsi), true), false, "(1700000000.123456) can0 7FF##3\n"},
      {remote, true, "(1700000000.123456) can0 00000123#R3 R\n"},
      {Frame(0x7FF, {}, kBusRemote), false, "(1700000000.123456) can0 7FF#R\n"},
      {error, true, "(1700000000.123456) can0 20000240#0000000000007F80\n"},
  };
  for (const LineCase& c : cases) EXPECT_EQ(CandumpFrameText(c.Frame, "can0", c.Marked), c.Line);
}

}  // namespace
