// The signal lines of a steered run: the forms that read (a frame number or
// a message name, a value that is the rest of the line) and those refused.

#include "signal_command.h"

#include "control_line.h"
#include "frame_content.h"
#include "frame_makers.h"
#include "template_file.h"
#include "test_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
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

// A checksum's every byte is the worker's: a signal in any of them is
// refused, the frame kept as it was; one beside it is set.
TEST(SignalCommand, ASignalInAnyByteOfALongChecksumIsRefusedAndOneBesideItIsSet) {
  TTestDir dir;
  std::filesystem::create_directories(dir.Path() / "dbc");
  std::filesystem::create_directories(dir.Path() / "TEMPLATES");
  std::filesystem::copy_file(std::filesystem::path(PELLARIN_SOURCE_DIR) / "tests/database/fixtures/bytes.dbc",
                             dir.Path() / "dbc" / "bytes.dbc");
  const std::string locked = " shares its bits with the frame's checksum, which the checksum rule computes at every "
                             "transmission";
  const struct {
    TChecksumAlg alg;
    uint8_t byte;
    const char* rule;
    const char* signal;
    std::string error;
  } cases[] = {
      {TChecksumAlg::Crc16Ccitt, 2, "checksum=2:crc16ccitt", "B3", std::string("B3") + locked},
      {TChecksumAlg::Crc16Ccitt, 2, "checksum=2:crc16ccitt", "B4", ""},
      {TChecksumAlg::Crc32P4, 0, "checksum=0:crc32p4", "B2", std::string("B2") + locked},
      {TChecksumAlg::Crc32P4, 0, "checksum=0:crc32p4", "B3", std::string("B3") + locked},
      {TChecksumAlg::Crc32P4, 0, "checksum=0:crc32p4", "B4", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.rule) + ", signal " + c.signal);
    TFrameRules rules;
    rules.Checksum = {c.alg, c.byte, false, 0};
    const std::vector<uint8_t> bytes(8, 0x11);
    const std::vector<TTemplateFrame> frames = {
        TemplateFrame(true, 100, 0x500, bytes, rules, std::string(" ") + c.rule + " message=Bytes database=../dbc/bytes.dbc")};
    const auto block = std::make_unique<TLinkBlock>();
    FillMessageTable(*block, frames);
    TTemplateDatabases databases((dir.Path() / "TEMPLATES").string());
    TSignalFrames signals = SignalFramesOf(frames, databases);
    TSignalCommand command;
    ASSERT_EQ(ReadSignalLine(std::string("signal 0 ") + c.signal + " 170", command), "");
    EXPECT_EQ(ApplySignalCommand(*block, signals, command), c.error);
    const TFrameContent content = FrameOf(block->Messages[0]);
    std::vector<uint8_t> expected = bytes;
    if (c.error.empty()) expected[static_cast<std::size_t>(c.signal[1] - '0')] = 170;
    EXPECT_EQ(std::vector<uint8_t>(content.Data, content.Data + content.Length), expected);
  }
}

}  // namespace
