// The signal lines of a steered run: the forms that read (a frame number or
// a message name, a value that is the rest of the line) and those refused.

#include "signal_command.h"

#include "control_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TSignalCommand Command(std::optional<int> frame, std::string message, std::string signal, std::string value) {
  return {frame, std::move(message), std::move(signal), std::move(value)};
}

TEST(SignalLine, ReadsAFrameNumberOrAMessageNameAndTheRestOfTheLineAsTheValue) {
  const struct {
    std::string line;
    TSignalCommand command;
  } cases[] = {
      {"signal 0 EngineSpeed 1000", Command(0, "", "EngineSpeed", "1000")},
      {"signal 254 S -1.5e3\r", Command(254, "", "S", "-1.5e3")},
      {"  signal\tEngineData  EngineSpeed   800.25  ", Command(std::nullopt, "EngineData", "EngineSpeed", "800.25")},
      // A value name with blanks inside it stays whole.
      {"signal 2 Gear Not available", Command(2, "", "Gear", "Not available")},
      // A message whose name begins with a digit but is not all digits.
      {"signal 3Gear G D", Command(std::nullopt, "3Gear", "G", "D")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    TSignalCommand read;
    EXPECT_TRUE(IsSignalLine(c.line));
    EXPECT_EQ(ReadSignalLine(c.line, read), "");
    EXPECT_EQ(read, c.command);
  }
  EXPECT_FALSE(IsSignalLine("signals 0 A 1"));
  EXPECT_FALSE(IsSignalLine("data 0 11"));
}

TEST(SignalLine, RefusesWhatDoesNotReadAndSaysWhy) {
  const std::string form = "signal takes a frame number or a message name, a signal name and a value: "
                           "signal N|MESSAGE NAME VALUE";
  const struct {
    std::string line;
    std::string error;
  } cases[] = {
      {"signal", form},
      {"signal 0 EngineSpeed", form},
      {"signal 0 EngineSpeed    ", form},
      {"signal 255 S 1", "the frame number \"255\" is not a number from 0 to 254"},
      {"signal 0000 S 1", "the frame number \"0000\" is not a number from 0 to 254"},
      {"signal 0 S " + std::string(kMaxControlLine, '9'),
       "the line is longer than " + std::to_string(kMaxControlLine) + " characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    TSignalCommand read = Command(1, "M", "S", "V");
    EXPECT_EQ(ReadSignalLine(c.line, read), c.error);
    EXPECT_EQ(read, TSignalCommand{}) << "a refused line leaves a command";
  }
}

}  // namespace
