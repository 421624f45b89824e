// Frames as lines of text: the layout written for saving and Copy, and
// Paste, which takes a whole block of lines or nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "can_frame.h"
#include "frame_line.h"
#include "hex_parse.h"
#include "frame_makers.h"
#include "rule_makers.h"

namespace {

// Written as "counter=1.0/4:0-14 checksum=0:crc8h2f@1234". The counter's range is spelled out
// because it stops at 14, short of the 15 that four bits hold.
const TFrameRules kExampleRules{Counter(1, 0, 4, 0, 14), Checksum(TChecksumAlg::Crc8H2F, 0, 0x1234)};

// Compares the data up to each frame's own length, so a differing length fails as well. Fd and Brs
// are not compared here; the tests that read FD lines check them themselves.
void ExpectSameFrame(const TTemplateFrame& a, const TTemplateFrame& b) {
  EXPECT_EQ(a.Enabled, b.Enabled);
  EXPECT_EQ(a.Period, b.Period);
  EXPECT_EQ(a.CanId, b.CanId);
  EXPECT_EQ(std::vector<uint8_t>(a.Data, a.Data + a.Length), std::vector<uint8_t>(b.Data, b.Data + b.Length));
  EXPECT_EQ(a.Rules, b.Rules);
  EXPECT_EQ(a.Tail, b.Tail);
}

TEST(FrameLine, AFrameIsWrittenInTheTemplatesLayout) {
  // The classic head is 39 characters: 15 for flag, period and identifier, then three for each of
  // eight data bytes. Shorter data is padded to this width when rules or a tail follow, and left
  // unpadded when nothing does.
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
  // The rule words come from the frame's rules and not from its tail: a frame with rules and an
  // empty tail gets their words, and a counter word in the tail without such a rule is dropped.
  for (const auto& c : cases) EXPECT_EQ(FrameLineText(c.frame), c.line);
}

TEST(FrameLine, CopiedFramesPasteAsTheSameFrames) {
  // The tails already spell the rules the way they are written, so that they can come back letter
  // for letter.
  const std::vector<TTemplateFrame> frames = {
      TemplateFrame(true, 100, 0x100, {0x11, 0x22, 0x33}),
      TemplateFrame(false, 0, 0x80000123, {}),
      TemplateFrame(true, 10, 0x100, {0, 0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}, kExampleRules,
            " counter=1.0/4:0-14 checksum=0:crc8h2f@1234 # brake"),
      TemplateFrame(true, 65535, 0x800, {0xFF}, {{}, Checksum(TChecksumAlg::Xor, 0)}, " checksum=0:xor"),
      TemplateFrame(false, 1, 0x1FFFFFFF, {1, 2, 3, 4, 5, 6, 7, 8}, {}, "  note"),
  };
  const std::string text = FrameLinesText(frames);
  // The first line has 24 characters, so the 25th must be its newline.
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
  // The line ends here are CR LF, LF and CR alone. The second frame's 21 characters get 18 blanks,
  // which puts its rule after the 39th.
  const TPastedFrames pasted =
      ReadPastedFrames("\r\n  \t\n1 0064 00000100 11\r\n\r" + std::string("0 0001 00000200 22 33").append(18, ' ') +
                       " counter=1.0/2\n\n");
  ASSERT_EQ(pasted.Error, "");
  ASSERT_EQ(pasted.Frames.size(), 2u);
  ExpectSameFrame(pasted.Frames[0], TemplateFrame(true, 100, 0x100, {0x11}));
  // Without a range the counter runs over what its bits hold: two bits give 0 to 3.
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
    // The good lines ahead of a bad one must not come through either.
    EXPECT_TRUE(pasted.Frames.empty());
  }
}


// A CAN FD frame's line: its kind word where a classic line has its
// identifier, then all its data bytes.
TEST(FrameLine, AnFdFrameIsWrittenWithItsKindAndAllItsBytes) {
  const std::string twelve = " 00 01 02 03 04 05 06 07 08 09 0A 0B";
  std::string sixtyFour;
  // High digit, then low: 27 gives "1B". The first digit is made a string because " " plus a char
  // would move a pointer instead of joining text.
  for (int i = 0; i < 64; ++i) sixtyFour += " " + std::string(1, "0123456789ABCDEF"[i >> 4]) + "0123456789ABCDEF"[i & 15];
  const struct {
    TTemplateFrame frame;
    std::string line;
  } cases[] = {
      {FdTemplateFrame(false, 100, 0x1A0, CountingBytes(12)), "1 0064 FD 000001A0" + twelve},
      {FdTemplateFrame(true, 100, 0x1A0, CountingBytes(12)), "1 0064 FD+BRS 000001A0" + twelve},
      {FdTemplateFrame(true, 10, 0x80012345, CountingBytes(64)), "1 000A FD+BRS 80012345" + sixtyFour},
      {FdTemplateFrame(false, 0, 0x7FF, {}), "1 0000 FD 000007FF --"},
      // Rules and comments after two blanks.
      {FdTemplateFrame(true, 10, 0x100, CountingBytes(12), {Counter(11, 0, 4, 0, 15), {}}, " counter=11.0/4 # brake"),
       "1 000A FD+BRS 00000100" + twelve + "  counter=11.0/4 # brake"},
      {FdTemplateFrame(false, 10, 0x100, CountingBytes(12), {}, "    spare"), "1 000A FD 00000100" + twelve + "    spare"},
      // A comment that begins as a data byte would stands behind "--".
      {FdTemplateFrame(false, 10, 0x100, CountingBytes(12), {}, "  11 spare"),
       "1 000A FD 00000100" + twelve + " --  11 spare"},
  };
  for (const auto& c : cases) {
    const std::string line = FrameLineText(c.frame);
    EXPECT_EQ(line, c.line);
    // Where a reader without FD wants the identifier's eight digits, an FD
    // line has its kind word: such a reader refuses the line.
    EXPECT_FALSE(IsHexDigits(line.substr(7, 8))) << line;
  }
}

TEST(FrameLine, AnFdLineReadsWithItsKindLengthAndRules) {
  // Reading is looser than writing: the kind may be in small letters, tabs may part the fields,
  // and rules may follow a single blank. A comment needs two blanks, and the tail keeps them as
  // read.
  const struct {
    std::string line;
    TTemplateFrame frame;
  } cases[] = {
      {"1 0064 FD 000001A0 00 01 02 03 04 05 06 07 08 09 0A 0B", FdTemplateFrame(false, 100, 0x1A0, CountingBytes(12))},
      {"1 0064 fd+brs 000001A0 00 01 02 03 04 05 06 07 08 09 0A 0B",
       FdTemplateFrame(true, 100, 0x1A0, CountingBytes(12))},
      {"1 0064 FD+BRS 000001A0 00 01 02", FdTemplateFrame(true, 100, 0x1A0, CountingBytes(3))},
      {"1 0064 FD 000001A0 --", FdTemplateFrame(false, 100, 0x1A0, {})},
      {"1 0064 FD\t000001A0\t00 01 02 03 04 05 06 07", FdTemplateFrame(false, 100, 0x1A0, CountingBytes(8))},
      {"1 0064 FD 000001A0 00 01 02 03 04 05 06 07 08 09 0A 0B counter=11.0/4 checksum=0:crc16ccitt@1234",
       FdTemplateFrame(false, 100, 0x1A0, CountingBytes(12),
                       {Counter(11, 0, 4, 0, 15), Checksum(TChecksumAlg::Crc16Ccitt, 0, 0x1234)},
                       " counter=11.0/4 checksum=0:crc16ccitt@1234")},
      {"1 0064 FD 000001A0 00 01 02  a comment", FdTemplateFrame(false, 100, 0x1A0, CountingBytes(3), {}, "  a comment")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    TTemplateFrame read;
    ASSERT_EQ(ReadFrameLine(c.line, read), "");
    ExpectSameFrame(read, c.frame);
    EXPECT_TRUE(read.Fd);
    EXPECT_EQ(read.Brs, c.frame.Brs);
    EXPECT_EQ(read.Length, c.frame.Length);
  }
  // Every FD length, with and without BRS, and back.
  for (unsigned length = 0; length <= 64; ++length) {
    // Lengths 0 to 8, 12, 16, 20, 24, 32, 48 and 64 remain, 16 in number, so 32 frames make the
    // trip.
    if (!IsFdLength(length)) continue;
    for (const bool brs : {false, true}) {
      const TTemplateFrame frame = FdTemplateFrame(brs, 5, 0x123, CountingBytes(length), {}, "  # n");
      // A fresh frame for each read, so that nothing left from the previous one can pass for a
      // value just read.
      TTemplateFrame read;
      ASSERT_EQ(ReadFrameLine(FrameLineText(frame), read), "") << FrameLineText(frame);
      ExpectSameFrame(read, frame);
      EXPECT_TRUE(read.Fd);
      EXPECT_EQ(read.Brs, brs);
    }
  }
}

TEST(FrameLine, AnFdLineThatDoesNotReadIsRefusedSayingWhy) {
  std::string sixtyFive = "1 0064 FD 000001A0";
  for (int i = 0; i < 65; ++i) sixtyFive += " 00";
  // Nine bytes lie between 8 and 12, so both are named; 65 is over the limit and has its own
  // message. A two-byte checksum at byte 11 would need byte 12, while twelve bytes end at 11.
  // "FDX" falls back to the classic places, which take "FDX 0000" as the identifier.
  const std::pair<std::string, std::string> cases[] = {
      {"1 0064 FD 000001A0 00 01 02 03 04 05 06 07 08",
       "the FD frame's 9 data bytes are no length a CAN FD frame can have (0 to 8, 12, 16, 20, 24, 32, 48 or 64); "
       "the nearest are 8 and 12"},
      {sixtyFive, "the FD frame has 65 data bytes, more than the 64 a CAN FD frame holds"},
      {"1 0064 FD 000001A0 00 01 0G 03",
       "the data byte \"0G\" is not two hexadecimal digits (a comment goes after two blanks, or after --)"},
      {"1 0064 FD 000001A0 00 011 02",
       "the data byte \"011\" is not two hexadecimal digits (a comment goes after two blanks, or after --)"},
      {"1 0064 FD 1A0 00 01 02 03", "the identifier \"1A0\" is not 8 hexadecimal digits"},
      {"1 0064 FD+BRS 0000G1A0 00 01", "the identifier \"0000G1A0\" is not 8 hexadecimal digits"},
      {"1 0064 FD 000001A0 00 01 02 03 04 05 06 07 08 09 0A 0B checksum=11:crc16ccitt",
       "the checksum's bytes 11 to 12 lie beyond the frame's 12 data bytes"},
      // Not FD: the kind word is no kind, and the line a classic one.
      {"1 0064 FDX 000001A0 11", "the identifier \"FDX 0000\" is not a hexadecimal number"},
  };
  for (const auto& [line, error] : cases) {
    TTemplateFrame read;
    // ReadFrameLine gives the bare reason; the pasted line's number and "nothing was pasted" come
    // with ReadPastedFrames.
    EXPECT_EQ(ReadFrameLine(line, read), error) << line;
  }
}

TEST(FrameLine, FdFramesPasteAmongClassicOnes) {
  // Each line tells its own kind, so classic and FD lines can mix in one paste. The counter sits
  // in the last of 64 bytes, far beyond a classic frame's eight, and its eight bits give the range
  // 0 to 255 without its being written.
  const std::vector<TTemplateFrame> frames = {
      TemplateFrame(true, 100, 0x100, {0x11, 0x22, 0x33}),
      FdTemplateFrame(true, 10, 0x1A0, CountingBytes(64), {Counter(63, 0, 8, 0, 255), Checksum(TChecksumAlg::Crc32P4, 0)},
                      "  counter=63.0/8 checksum=0:crc32p4"),
      FdTemplateFrame(false, 20, 0x80000123, CountingBytes(20)),
  };
  const TPastedFrames pasted = ReadPastedFrames(FrameLinesText(frames));
  ASSERT_EQ(pasted.Error, "");
  ASSERT_EQ(pasted.Frames.size(), frames.size());
  for (std::size_t k = 0; k < frames.size(); ++k) {
    SCOPED_TRACE(k);
    ExpectSameFrame(pasted.Frames[k], frames[k]);
    EXPECT_EQ(pasted.Frames[k].Fd, frames[k].Fd);
    EXPECT_EQ(pasted.Frames[k].Brs, frames[k].Brs);
  }
}

}  // namespace
