// The control lines of a steered run: every form that reads and every one
// that is refused, and what a command does to a frame with rules.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "control_line.h"
#include "rule_makers.h"

namespace {

TControlCommand Command(TControlVerb verb, int frame = 0, uint32_t value = 0) {
  TControlCommand c;
  c.Verb = verb;
  c.Frame = frame;
  c.Value = value;
  return c;
}

TControlCommand DataCommand(int frame, std::vector<uint8_t> bytes) {
  TControlCommand c = Command(TControlVerb::Data, frame);
  std::copy(bytes.begin(), bytes.end(), c.Data);
  c.Length = static_cast<uint8_t>(bytes.size());
  return c;
}

// An on or wait command with the trigger as written after on= (absent= for
// an absence), and its delay.
TControlCommand TriggerCommand(TControlVerb verb, int frame, const std::string& trigger,
                               std::optional<uint16_t> delay = std::nullopt, uint32_t value = 0) {
  TControlCommand c = Command(verb, frame, value);
  if (trigger.starts_with("absent=")) {
    EXPECT_EQ(ReadAbsenceSpec(trigger.substr(7), c.Trigger.Trigger), "");
  } else if (!trigger.empty()) {
    EXPECT_EQ(ReadTriggerSpec(trigger, c.Trigger.Trigger), "");
  }
  c.Trigger.Delay = delay;
  return c;
}

// " 00 01 02 ..." for count bytes, and the bytes themselves.
std::string Pairs(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    char pair[4];
    std::snprintf(pair, sizeof pair, " %02X", i & 0xFF);
    text += pair;
  }
  return text;
}

std::vector<uint8_t> Counting(int count) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(i));
  return bytes;
}

std::string PrintCommand(const TControlCommand& c) {
  std::string text = std::to_string(static_cast<int>(c.Verb)) + " frame " + std::to_string(c.Frame) + " value " +
                     std::to_string(c.Value) + " data";
  for (int i = 0; i < c.Length; ++i) text += " " + std::to_string(c.Data[i]);
  return text;
}

TEST(ControlLine, ReadsEveryForm) {
  using enum TControlVerb;
  const struct {
    std::string line;
    TControlCommand command;
  } cases[] = {
      {"", Command(None)},
      {" \t ", Command(None)},
      {"# data 0 11", Command(None)},
      {"  #", Command(None)},
      {"data 0 11 22 33", DataCommand(0, {0x11, 0x22, 0x33})},
      {"data 3", DataCommand(3, {})},
      {"data 254 aa BB cC 0d 00 ff 10 01", DataCommand(254, {0xAA, 0xBB, 0xCC, 0x0D, 0x00, 0xFF, 0x10, 0x01})},
      {"\tdata\t1  12 ", DataCommand(1, {0x12})},
      {"data 1 12\r", DataCommand(1, {0x12})},
      {"data 007 12", DataCommand(7, {0x12})},
      {"id 0 123", Command(Id, 0, 0x123)},
      {"id 2 80012345", Command(Id, 2, 0x80012345)},
      {"id 1 0", Command(Id, 1, 0)},
      {"id 1 ffffffff", Command(Id, 1, 0xFFFFFFFF)},
      {"period 0 0", Command(Period, 0, 0)},
      {"period 4 65535", Command(Period, 4, 65535)},
      {"period 4 0250", Command(Period, 4, 250)},
      {"enable 0 1", Command(Enable, 0, 1)},
      {"enable 5 0", Command(Enable, 5, 0)},
      {"stop", Command(Stop)},
      {"  stop \r", Command(Stop)},
      {"kind 2 classic", Command(Kind, 2, 0)},
      {"kind 2 fd", Command(Kind, 2, kSlotFd)},
      {"kind 2 fd+brs", Command(Kind, 2, kSlotFd | kSlotBrs)},
      {"data 254" + Pairs(64), DataCommand(254, Counting(64))},
      {"data 0 11" + std::string(kMaxControlLine - 9, ' ') + "\r", DataCommand(0, {0x11})},
      {"send 3", Command(Send, 3, 1)},
      {"send 3 25", Command(Send, 3, 25)},
      {"send 0 65535", Command(Send, 0, 65535)},
      {"on 2 7DF#02.01.**", TriggerCommand(On, 2, "7DF#0201**")},
      {"on 2 on=7DF delay=15", TriggerCommand(On, 2, "7DF", 15)},
      {"on 2 EngineData.EngineSpeed>3000 delay=0", TriggerCommand(On, 2, "EngineData.EngineSpeed>3000", 0)},
      {"on 1 absent=123:500", TriggerCommand(On, 1, "absent=123:500")},
      {"on 1 off", TriggerCommand(On, 1, "")},
      {"wait 7E8#06 1000", TriggerCommand(Wait, 0, "7E8#06", std::nullopt, 1000)},
      {"wait Dash.Gear=Not%20set 0", TriggerCommand(Wait, 0, "Dash.Gear=Not%20set", std::nullopt, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.line + "\"");
    TControlCommand command = DataCommand(9, {1, 2});  // whatever was there before
    EXPECT_EQ(ReadControlLine(c.line, command), "");
    EXPECT_EQ(command, c.command) << PrintCommand(command);
  }
}

TEST(ControlLine, RefusesWhatDoesNotReadAndSaysWhy) {
  const std::string commands = " is not a command: the commands are data, id, period, enable, kind, signal, send, on, wait and stop";
  const struct {
    std::string line;
    std::string error;
  } cases[] = {
      {"fly 0", "\"fly\"" + commands},
      {"DATA 0 11", "\"DATA\"" + commands},
      {"0 data 11", "\"0\"" + commands},
      {std::string("da\0ta\033[2J 0", 11), "\"da\\x00ta\\x1B[2J\"" + commands},
      {"data", "data takes a frame number and 0 to 64 data bytes: data N HH HH ..."},
      {"data x 11", "the frame number \"x\" is not a number from 0 to 254"},
      {"data -1 11", "the frame number \"-1\" is not a number from 0 to 254"},
      {"data +1 11", "the frame number \"+1\" is not a number from 0 to 254"},
      {"data 255 11", "the frame number \"255\" is not a number from 0 to 254"},
      {"data 99999999999 11", "the frame number \"99999999999\" is not a number from 0 to 254"},
      {"data 0 1", "the data byte \"1\" is not two hexadecimal digits"},
      {"data 0 11 123", "the data byte \"123\" is not two hexadecimal digits"},
      {"data 0 1G", "the data byte \"1G\" is not two hexadecimal digits"},
      {"data 0 11,22", "the data byte \"11,22\" is not two hexadecimal digits"},
      {"data 0 -- ", "the data byte \"--\" is not two hexadecimal digits"},
      {"data 0" + Pairs(65), "a frame has at most 64 data bytes (a CAN FD frame), not 65"},
      {"kind 0", "kind takes a frame number and classic, fd or fd+brs: kind N classic|fd|fd+brs"},
      {"kind 0 FD", "kind takes classic, fd or fd+brs, not \"FD\""},
      {"kind 0 brs", "kind takes classic, fd or fd+brs, not \"brs\""},
      {"id 0", "id takes a frame number and an identifier: id N IIIIIIII"},
      {"id 0 1 2", "id takes a frame number and an identifier: id N IIIIIIII"},
      {"id 0 123456789", "the identifier \"123456789\" is not 1 to 8 hexadecimal digits"},
      {"id 0 0x123", "the identifier \"0x123\" is not 1 to 8 hexadecimal digits"},
      {"period 0", "period takes a frame number and a period: period N MS"},
      {"period 0 65536", "the period \"65536\" is not a number of milliseconds from 0 to 65535"},
      {"period 0 -1", "the period \"-1\" is not a number of milliseconds from 0 to 65535"},
      {"period 0 1.5", "the period \"1.5\" is not a number of milliseconds from 0 to 65535"},
      {"period 0 0x10", "the period \"0x10\" is not a number of milliseconds from 0 to 65535"},
      {"enable 0", "enable takes a frame number and 1 or 0: enable N 1|0"},
      {"enable 0 2", "enable takes 1 or 0, not \"2\""},
      {"enable 0 on", "enable takes 1 or 0, not \"on\""},
      {"stop now", "stop takes nothing after it"},
      {"send", "send takes a frame number and how many times, 1 unless told: send N [COUNT]"},
      {"send 0 0", "the count \"0\" is not a number from 1 to 65535"},
      {"send 0 65536", "the count \"65536\" is not a number from 1 to 65535"},
      {"send 0 1 2", "send takes a frame number and how many times, 1 unless told: send N [COUNT]"},
      {"on 0", "on takes a frame number and a trigger, or off: on N TRIGGER [delay=MS], on N absent=ID:MS or on N off"},
      {"on 0 7DG", "the trigger \"7DG\": the identifier \"7DG\" is not 1 to 8 hexadecimal digits"},
      {"on 0 7DF 15", "the delay \"15\" is not delay= and a number of milliseconds from 0 to 65535"},
      {"on 0 7DF delay=1 x", "on takes a frame number and a trigger, or off: on N TRIGGER [delay=MS], on N absent=ID:MS or on N off"},
      {"on 0 off now", "on N off takes nothing after off"},
      {"on 0 absent=123", "the absence \"123\" is not of the form ID[/MASK]:MS, MS from 1 to 65535 milliseconds"},
      {"on 0 absent=123:5 delay=1", "on N absent=ID:MS takes nothing after it"},
      {"wait 7E8", "wait takes a trigger and the most milliseconds to wait: wait TRIGGER MS"},
      {"wait 7E8 1s", "the time \"1s\" is not a number of milliseconds from 0 to 3600000"},
      {"wait 7E8 3600001", "the time \"3600001\" is not a number of milliseconds from 0 to 3600000"},
      {"stop # at once", "stop takes nothing after it"},
      {"data 0 11" + std::string(kMaxControlLine - 8, ' '),
       "the line is longer than " + std::to_string(kMaxControlLine) + " characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.line + "\"");
    TControlCommand command;
    EXPECT_EQ(ReadControlLine(c.line, command), c.error);
    EXPECT_EQ(command, TControlCommand{}) << "a refused line must command nothing";
  }
}

// Frame 0 as a template with rules would have it: a counter in byte 1, a
// checksum in byte 0.
TFrameContent RuledFrame() {
  TFrameContent frame;
  frame.CanId = 0x100;
  frame.Period = 10;
  frame.Data[0] = 0xC0;
  frame.Data[1] = 0xC1;
  frame.Data[2] = 0xC2;
  frame.Length = 3;
  frame.Rules.Counter = Counter(1, 0, 4, 0, 14);
  frame.Rules.Checksum = Checksum(TChecksumAlg::Crc8H2F, 0, 0x1234);
  return frame;
}

TEST(ControlLine, ACommandChangesOnlyItsPartOfTheFrameAndOnlyWhereTheRulesStillFit) {
  const struct {
    const char* line;
    std::string error;
    std::function<void(TFrameContent&)> change;  // to the frame before
  } cases[] = {
      {"data 0 11 22 33 44", "",
       [](TFrameContent& f) {
         f.Data[0] = 0x11, f.Data[1] = 0x22, f.Data[2] = 0x33, f.Data[3] = 0x44;
         f.Length = 4;
       }},
      // The bytes beyond the new length are gone, not kept for a later data line.
      {"data 0 11 22", "", [](TFrameContent& f) { f.Data[0] = 0x11, f.Data[1] = 0x22, f.Data[2] = 0, f.Length = 2; }},
      {"data 0 11", "the counter's byte 1 lies beyond the frame's 1 data byte", [](TFrameContent&) {}},
      {"data 0", "the counter's byte 1 lies beyond the frame's 0 data bytes", [](TFrameContent&) {}},
      {"id 0 80012345", "", [](TFrameContent& f) { f.CanId = 0x80012345; }},
      {"period 0 500", "", [](TFrameContent& f) { f.Period = 500; }},
      {"enable 0 0", "", [](TFrameContent&) {}},
      {"stop", "", [](TFrameContent&) {}},
      // Classic frames hold 8 bytes; FD frames the lengths of CAN FD.
      {"data 0 00 01 02 03 04 05 06 07 08",
       "a classic frame has at most 8 data bytes, not 9 (kind N fd makes it a CAN FD frame)", [](TFrameContent&) {}},
      {"kind 0 fd+brs", "", [](TFrameContent& f) { f.Fd = f.Brs = true; }},
      {"kind 0 fd", "", [](TFrameContent& f) { f.Fd = true; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    TControlCommand command;
    ASSERT_EQ(ReadControlLine(c.line, command), "");
    TFrameContent frame = RuledFrame();
    EXPECT_EQ(EditedFrame(command, frame), c.error);
    TFrameContent expected = RuledFrame();
    c.change(expected);
    EXPECT_TRUE(frame == expected);
  }
}

// An FD frame takes up to 64 bytes in the lengths of CAN FD, its rules at
// any of them; made classic it must fit 8.
TEST(ControlLine, AnFdFrameTakesTheLengthsOfCanFd) {
  TFrameContent fd = RuledFrame();
  fd.Fd = fd.Brs = true;
  const struct {
    std::string line;
    std::string error;
    uint8_t length;  // after, when taken
    bool isFd;
  } cases[] = {
      {"data 0" + Pairs(64), "", 64, true},
      {"data 0" + Pairs(12), "", 12, true},
      {"data 0" + Pairs(8), "", 8, true},
      {"data 0" + Pairs(9), "9 data bytes are no length a CAN FD frame can have (0 to 8, 12, 16, 20, 24, 32, 48 or 64)",
       3, true},
      {"kind 0 classic", "", 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    TControlCommand command;
    ASSERT_EQ(ReadControlLine(c.line, command), "");
    TFrameContent frame = fd;
    EXPECT_EQ(EditedFrame(command, frame), c.error);
    EXPECT_EQ(frame.Length, c.length);
    EXPECT_EQ(frame.Fd, c.isFd);
    if (c.length == 64) {
      EXPECT_EQ(frame.Data[63], 63);
    }
  }
  TFrameContent wide = fd;
  TControlCommand command;
  ASSERT_EQ(ReadControlLine("data 0" + Pairs(12), command), "");
  ASSERT_EQ(EditedFrame(command, wide), "");
  ASSERT_EQ(ReadControlLine("kind 0 classic", command), "");
  EXPECT_EQ(EditedFrame(command, wide), "a classic frame has at most 8 data bytes, not 12");
  EXPECT_TRUE(wide.Fd) << "untouched";
}

}  // namespace
