// Frames as lines of text: the layout written for saving and Copy, and
// Paste, which takes a whole block of lines or nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame_line.h"
#include "frame_makers.h"
#include "rule_makers.h"

namespace {

const TFrameRules kExampleRules{Counter(1, 0, 4, 0, 14), Checksum(TChecksumAlg::Crc8H2F, 0, 0x1234)};

void ExpectSameFrame(const TTemplateFrame& a, const TTemplateFrame& b) {
  EXPECT_EQ(a.Enabled, b.Enabled);
  EXPECT_EQ(a.Period, b.Period);
  EXPECT_EQ(a.CanId, b.CanId);
  EXPECT_EQ(std::vector<uint8_t>(a.Data, a.Data + a.Length), std::vector<uint8_t>(b.Data, b.Data + b.Length));
  EXPECT_EQ(a.Rules, b.Rules);
  EXPECT_EQ(a.Tail, b.Tail);
}

TEST(FrameLine, AFrameIsWrittenInTheTemplatesLayout) {
  const struct {
    TTemplateFrame frame;
    std::string line;
  } cases[] = {
      {TemplateFrame(true, 100, 0x100, {0x11, 0x22, 0x33}), "1 0064 00000100 11 22 33"},
      {TemplateFrame(false, 0, 0x80000123, {}), "0 0000 80000123 --"},
      {TemplateFrame(true, 65535, 0x1FFFFFFF, {0, 1, 2, 3, 4, 5, 6, 0xFF}), "1 FFFF 1FFFFFFF 00 01 02 03 04 05 06 FF"},
      {TemplateFrame(true, 70000, 0x7FF, {0xAB}), "1 FFFF 000007FF AB"},  // no field holds more
      // Rules and comments after the 39th character, the head padded.
      {TemplateFrame(true, 10, 0x100, {0, 0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}, kExampleRules, "  counter=1.0/4:0-14 "
                                                                                         "checksum=0:crc8h2f@1234"),
       "1 000A 00000100 00 00 11 22 33 44 55 66  counter=1.0/4:0-14 checksum=0:crc8h2f@1234"},
      {TemplateFrame(true, 10, 0x100, {0, 0}, kExampleRules),
       "1 000A 00000100 00 00                   counter=1.0/4:0-14 checksum=0:crc8h2f@1234"},
      {TemplateFrame(true, 10, 0x100, {}, {}, " # spare"), "1 000A 00000100 --                      # spare"},
      {TemplateFrame(true, 10, 0x100, {1}, {}, "   "), "1 000A 00000100 01                        "},
      // The tail's rule words follow the frame's rules; its comments stay.
      {TemplateFrame(true, 10, 0x100, {1, 2}, {}, "  counter=1.0/4 brake"), "1 000A 00000100 01 02                   brake"},
  };
  for (const auto& c : cases) EXPECT_EQ(FrameLineText(c.frame), c.line);
}

TEST(FrameLine, CopiedFramesPasteAsTheSameFrames) {
  const std::vector<TTemplateFrame> frames = {
      TemplateFrame(true, 100, 0x100, {0x11, 0x22, 0x33}),
      TemplateFrame(false, 0, 0x80000123, {}),
      TemplateFrame(true, 10, 0x100, {0, 0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}, kExampleRules,
            " counter=1.0/4:0-14 checksum=0:crc8h2f@1234 # brake"),
      TemplateFrame(true, 65535, 0x800, {0xFF}, {{}, Checksum(TChecksumAlg::Xor, 0)}, " checksum=0:xor"),
      TemplateFrame(false, 1, 0x1FFFFFFF, {1, 2, 3, 4, 5, 6, 7, 8}, {}, "  note"),
  };
  const std::string text = FrameLinesText(frames);
  EXPECT_EQ(text.substr(0, 25), "1 0064 00000100 11 22 33\n");
  const TPastedFrames pasted = ReadPastedFrames(text);
  ASSERT_EQ(pasted.Error, "");
  ASSERT_EQ(pasted.Frames.size(), frames.size());
  for (std::size_t k = 0; k < frames.size(); ++k) {
    SCOPED_TRACE(k);
    ExpectSameFrame(pasted.Frames[k], frames[k]);
  }
}

TEST(FrameLine, PasteSkipsBlankLinesAndTakesAnyLineEnd) {
  const TPastedFrames pasted =
      ReadPastedFrames("\r\n  \t\n1 0064 00000100 11\r\n\r" + std::string("0 0001 00000200 22 33").append(18, ' ') +
                       " counter=1.0/2\n\n");
  ASSERT_EQ(pasted.Error, "");
  ASSERT_EQ(pasted.Frames.size(), 2u);
  ExpectSameFrame(pasted.Frames[0], TemplateFrame(true, 100, 0x100, {0x11}));
  EXPECT_EQ(pasted.Frames[1].Rules.Counter, (Counter(1, 0, 2, 0, 3)));
  EXPECT_EQ(ReadPastedFrames("").Frames.size(), 0u);
}

TEST(FrameLine, OneBadLineRefusesThePasteNamingIt) {
  const std::string good = "1 0064 00000100 11 22 33\n";
  const std::pair<std::string, std::string> cases[] = {
      {good + "hello\n", "Pasted line 2: \"hello\" is not a frame line such as 1 0064 00000100 11 22 33; nothing "
                         "was pasted."},
      {good + "\n" + good + "1 0064 0000G100 11\n",
       "Pasted line 4: the identifier \"0000G100\" is not a hexadecimal number; nothing was pasted."},
      {"1 64 00000100 11 22 33 44\n" + good, "Pasted line 1: the period \"64 0\" is not a hexadecimal number; "
                                             "nothing was pasted."},
      {good + std::string("1 0064 00000100 11").append(21, ' ') + " counter=1.0/4",
       "Pasted line 2: the counter's byte 1 lies beyond the frame's 1 data byte; nothing was pasted."},
      {good + "1 0064 00000100 11 22 counter=0.0/4",
       "Pasted line 2: the rule \"counter=0.0/4\" begins before the 40th character, where the data bytes are "
       "read; rules go after it; nothing was pasted."},
      {"  1 0064 00000100 11 22 33", "Pasted line 1: the period \"1 00\" is not a hexadecimal number; nothing was "
                                     "pasted."},
  };
  for (const auto& [text, error] : cases) {
    const TPastedFrames pasted = ReadPastedFrames(text);
    EXPECT_EQ(pasted.Error, error);
    EXPECT_TRUE(pasted.Frames.empty());
  }
}

}  // namespace
