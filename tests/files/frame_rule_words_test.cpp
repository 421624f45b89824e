// The rule words after a frame line's 39th character: what the reader
// takes and refuses, the words the writer makes, and rewriting the rules
// of a line whose comments must stay.

#include <gtest/gtest.h>

#include <string>

#include "frame_line.h"
#include "frame_rule_words.h"
#include "rule_makers.h"

namespace {

// Eight data bytes: the head is exactly 39 characters.
const std::string kHead8 = "1 000A 00000100 00 00 11 22 33 44 55 66";
// Two data bytes, padded to 39 characters.
const std::string kHead2 = std::string("1 000A 00000100 00 00").append(18, ' ');

// Hangs each tail on an eight-byte head and compares the whole rule set, the kept tail and the
// data length. A range that is left out means every value the width can hold, so 7.0/8 gives 0 to
// 255 and 0.7/1 gives 0 to 1. Numbers are decimal even with leading zeros: 005-012+02 is 5 to 12
// by 2. The identifier after @ is hexadecimal in either case. Tabs separate words as blanks do,
// and "counter:" without an equals sign is plain comment.
TEST(FrameRuleWords, EveryFormOfRuleIsRead) {
  const struct {
    // Starts right at the 40th character, so its leading blanks are part of it.
    std::string tail;
    // Empty braces for one half mean that the tail holds no rule of that kind.
    TFrameRules rules;
  } cases[] = {
      {"", {}},
      {"  just a comment, counter: none", {}},
      {" counter=1.0/4", {Counter(1, 0, 4, 0, 15), {}}},
      {" counter=1.0/4:0-14", {Counter(1, 0, 4, 0, 14), {}}},
      {" counter=1.0/4+3", {Counter(1, 0, 4, 0, 15, 3), {}}},
      {" counter=1.4/4:2-9+2", {Counter(1, 4, 4, 2, 9, 2), {}}},
      {" counter=7.0/8", {Counter(7, 0, 8, 0, 255), {}}},
      {" counter=0.7/1", {Counter(0, 7, 1, 0, 1), {}}},
      {" counter=2.0/4:005-012+02", {Counter(2, 0, 4, 5, 12, 2), {}}},
      {" checksum=0:xor", {{}, Checksum(TChecksumAlg::Xor, 0)}},
      {" checksum=0:sum", {{}, Checksum(TChecksumAlg::Sum, 0)}},
      {" checksum=0:crc8", {{}, Checksum(TChecksumAlg::Crc8, 0)}},
      {" checksum=7:crc8h2f@1234", {{}, Checksum(TChecksumAlg::Crc8H2F, 7, 0x1234)}},
      {" checksum=7:crc8@abCD", {{}, Checksum(TChecksumAlg::Crc8, 7, 0xABCD)}},
      {" checksum=6:crc16ccitt@0102", {{}, Checksum(TChecksumAlg::Crc16Ccitt, 6, 0x0102)}},
      {" checksum=0:crc16ccitt", {{}, Checksum(TChecksumAlg::Crc16Ccitt, 0)}},
      {" checksum=4:crc32p4", {{}, Checksum(TChecksumAlg::Crc32P4, 4)}},
      {"  counter=1.0/4:0-14 checksum=0:crc8h2f@1234",
       {Counter(1, 0, 4, 0, 14), Checksum(TChecksumAlg::Crc8H2F, 0, 0x1234)}},
      {"\tchecksum=0:sum brake\tlight counter=3.2/3", {Counter(3, 2, 3, 0, 7), Checksum(TChecksumAlg::Sum, 0)}},
      {"  the '#' marks no comment: # counter=0.0/1", {Counter(0, 0, 1, 0, 1), {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    TTemplateFrame frame;
    // An empty return is success. ASSERT leaves the test at once, because after a refusal the
    // checks on the frame would say nothing.
    ASSERT_EQ(ReadFrameLine(kHead8 + c.tail, frame), "");
    EXPECT_EQ(frame.Rules, c.rules);
    // The tail comes back character for character, comments and blanks included; this is the text
    // that RewriteRuleWords takes.
    EXPECT_EQ(frame.Tail, c.tail);
    // Hex digits in the tail, such as those of @1234, must not be counted as data.
    EXPECT_EQ(frame.Length, 8);
  }
}

// Compares the complete error text, so a change of wording in the reader shows up here too. The
// largest STEP is MAX minus MIN: 0-14 allows 1 to 14, because a step of 15 over its 15 values
// would land on the same value again. A 4-bit counter at bit 6 would need bits 6 to 9 of a byte
// that ends at bit 7. crc16ccitt fills two bytes, so at byte 7 it also needs byte 8, which an
// eight-byte frame lacks.
TEST(FrameRuleWords, EveryFaultOfARuleRefusesTheLine) {
  const struct {
    // kHead2 is padded so that the appended word starts past the 39th character; without the
    // padding the case would fail as a rule among the data bytes and not reach the length check.
    std::string line;
    // Where a line has two faults, this is the one reported first: the line with 0000G100 also has
    // its rule too early, yet the identifier is named.
    std::string error;
  } cases[] = {
      // Rules that do not fit the frame.
      {kHead2 + " counter=2.0/4", "the counter's byte 2 lies beyond the frame's 2 data bytes"},
      {kHead2 + " checksum=5:xor", "the checksum's byte 5 lies beyond the frame's 2 data bytes"},
      {kHead8 + " counter=3.4/4 checksum=3:crc8", "the counter lies in the checksum's byte 3"},
      {kHead8 + " counter=1.0/4:9-3", "the counter's MIN 9 is above its MAX 3"},
      {kHead8 + " counter=1.0/4:16-20", "the counter's MAX 20 does not fit into 4 bits"},
      {kHead8 + " counter=1.0/4:0-16", "the counter's MAX 16 does not fit into 4 bits"},
      {kHead8 + " counter=1.0/4:7-7", "the counter's MIN and MAX are both 7: it has nothing to count"},
      {kHead8 + " counter=1.0/4+0", "the counter's STEP 0 is not 1 to 15"},
      {kHead8 + " counter=1.0/4:0-14+15", "the counter's STEP 15 is not 1 to 14"},
      {kHead8 + " counter=1.0/0", "the counter's width 0 is not 1 to 8"},
      {kHead8 + " counter=1.0/9", "the counter's width 9 is not 1 to 8"},
      {kHead8 + " counter=1.6/4", "the counter's bits 6 to 9 do not fit into one byte"},
      {kHead8 + " counter=8.0/4", "the counter's byte 8 lies beyond the frame's 8 data bytes"},
      // Words that do not read.
      {kHead8 + " checksum=0:crc16", "the rule \"checksum=0:crc16\": the algorithm \"crc16\" is not one of xor, "
                                     "sum, crc8, crc8h2f, crc16ccitt, crc32p4"},
      {kHead8 + " checksum=0:CRC8", "the rule \"checksum=0:CRC8\": the algorithm \"CRC8\" is not one of xor, sum, "
                                    "crc8, crc8h2f, crc16ccitt, crc32p4"},
      {kHead8 + " checksum=7:crc16ccitt", "the checksum's bytes 7 to 8 lie beyond the frame's 8 data bytes"},
      {kHead8 + " checksum=0:crc32p4@1234",
       "crc32p4 takes no data identifier: E2E profile 4 carries its data ID among the data bytes"},
      {kHead8 + " checksum=0:crc8@12G4", "the rule \"checksum=0:crc8@12G4\": the data identifier \"12G4\" is not 4 "
                                         "hexadecimal digits"},
      {kHead8 + " checksum=0:crc8@123", "the rule \"checksum=0:crc8@123\": the data identifier \"123\" is not 4 "
                                        "hexadecimal digits"},
      {kHead8 + " checksum=0:crc8@", "the rule \"checksum=0:crc8@\": the data identifier \"\" is not 4 hexadecimal "
                                     "digits"},
      {kHead8 + " checksum=0:", "the rule \"checksum=0:\" is not of the form checksum=B:ALG[@IIII]"},
      {kHead8 + " checksum=", "the rule \"checksum=\" is not of the form checksum=B:ALG[@IIII]"},
      {kHead8 + " checksum=x:xor", "the rule \"checksum=x:xor\" is not of the form checksum=B:ALG[@IIII]"},
      {kHead8 + " counter=1.x/4", "the rule \"counter=1.x/4\" is not of the form counter=B.S/W[:MIN-MAX][+STEP]"},
      {kHead8 + " counter=1.0", "the rule \"counter=1.0\" is not of the form counter=B.S/W[:MIN-MAX][+STEP]"},
      {kHead8 + " counter=1.0/4:0-", "the rule \"counter=1.0/4:0-\" is not of the form "
                                     "counter=B.S/W[:MIN-MAX][+STEP]"},
      {kHead8 + " counter=1.0/4+", "the rule \"counter=1.0/4+\" is not of the form counter=B.S/W[:MIN-MAX][+STEP]"},
      {kHead8 + " counter=1.0/4+1+1", "the rule \"counter=1.0/4+1+1\" is not of the form "
                                      "counter=B.S/W[:MIN-MAX][+STEP]"},
      {kHead8 + " counter=-1.0/4", "the rule \"counter=-1.0/4\" is not of the form counter=B.S/W[:MIN-MAX][+STEP]"},
      {kHead8 + " counter=1.0/4:0-300", "the rule \"counter=1.0/4:0-300\": 300 is not a number from 0 to 255"},
      {kHead8 + " counter=99999999999999999999.0/4",
       "the rule \"counter=99999999999999999999.0/4\": 99999999999999999999 is not a number from 0 to 255"},
      // One of each at most.
      {kHead8 + " counter=1.0/4 counter=2.0/4", "a second counter rule \"counter=2.0/4\": a frame has one at most"},
      {kHead8 + " checksum=0:xor checksum=0:xor",
       "a second checksum rule \"checksum=0:xor\": a frame has one at most"},
      // A rule among the first 39 characters would be read as data bytes.
      {"1 000A 00000100 00 00 counter=1.0/4", "the rule \"counter=1.0/4\" begins before the 40th character, where "
                                              "the data bytes are read; rules go after it"},
      {"1 000A 00000100 00 00 11 22 33 44 checksum=0:xor", "the rule \"checksum=0:xor\" begins before the 40th "
                                                           "character, where the data bytes are read; rules go "
                                                           "after it"},
      // Only the frame's own fields come before the rules.
      {"1 000A 0000G100 00 counter=1.0/4", "the identifier \"0000G100\" is not a hexadecimal number"},
      {"1 0064 000001A0 1", "\"1 0064 000001A0 1\" is not a frame line such as 1 0064 00000100 11 22 33"},
  };
  for (const auto& c : cases) {
    TTemplateFrame frame;
    // EXPECT lets the remaining lines run after a mismatch. Only the text is checked, so nothing
    // is fixed here about what a refused line leaves in the frame.
    EXPECT_EQ(ReadFrameLine(c.line, frame), c.error) << c.line;
  }
}

// Goes from rules to words and back. The range is left out only when it runs from 0 to the largest
// value of the width, so 1-15 in 4 bits is written although its MAX is the full one. STEP is left
// out when it is 1. The identifier is padded to four upper-case digits, 0x00AB giving @00AB, since
// the reader takes no fewer than four. The counter word comes before the checksum word.
TEST(FrameRuleWords, EachRuleIsWrittenInItsShortestForm) {
  const struct {
    TFrameRules rules;
    // No blank in front: RuleWords gives just the words, and RewriteRuleWords adds the spacing a
    // line needs.
    std::string words;
  } cases[] = {
      {{}, ""},
      {{Counter(1, 0, 4, 0, 15), {}}, "counter=1.0/4"},
      {{Counter(1, 0, 4, 0, 14), {}}, "counter=1.0/4:0-14"},
      {{Counter(1, 0, 4, 1, 15), {}}, "counter=1.0/4:1-15"},
      {{Counter(2, 4, 4, 0, 15, 3), {}}, "counter=2.4/4+3"},
      {{Counter(7, 0, 8, 10, 200, 7), {}}, "counter=7.0/8:10-200+7"},
      {{{}, Checksum(TChecksumAlg::Xor, 3)}, "checksum=3:xor"},
      {{{}, Checksum(TChecksumAlg::Crc8, 0, 0x00AB)}, "checksum=0:crc8@00AB"},
      {{Counter(1, 0, 4, 0, 14), Checksum(TChecksumAlg::Crc8H2F, 0, 0x1234)},
       "counter=1.0/4:0-14 checksum=0:crc8h2f@1234"},
      {{{}, Checksum(TChecksumAlg::Sum, 7)}, "checksum=7:sum"},
      {{{}, Checksum(TChecksumAlg::Crc16Ccitt, 62, 0xBEEF)}, "checksum=62:crc16ccitt@BEEF"},
      {{Counter(63, 0, 8, 0, 255), Checksum(TChecksumAlg::Crc32P4, 0)}, "counter=63.0/8 checksum=0:crc32p4"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RuleWords(c.rules), c.words);
    TFrameRules read;
    // ReadRuleWords is given no frame length, so a counter in byte 63 reads without complaint
    // here; whether a rule fits the data is found out by ReadFrameLine.
    EXPECT_EQ(ReadRuleWords(c.words, read), "");
    EXPECT_EQ(read, c.rules) << c.words;
  }
}

// A rule that is already there keeps its place, and a new one goes in after the leading blanks,
// the counter ahead of the checksum. A removed word takes the blanks in front of it along and
// leaves what follows, which is why the tab before b survives. When the tail has no leading blank
// one is added, as the word would otherwise touch the 39th character of the line.
TEST(FrameRuleWords, RewritingChangesOnlyTheRuleWords) {
  // Asks for no rules, which strips the rule words but leaves a tail of pure comment untouched.
  const TFrameRules none{};
  const TFrameRules counter{Counter(1, 0, 4, 0, 14), {}};
  // Differs from counter in byte and range, so the old word has to be replaced; its full range of
  // 0 to 15 then drops out of the text.
  const TFrameRules other{Counter(2, 0, 4, 0, 15), {}};
  const TFrameRules sum{{}, Checksum(TChecksumAlg::Sum, 0)};
  const TFrameRules both{Counter(1, 0, 4, 0, 14), Checksum(TChecksumAlg::Sum, 0)};
  const struct {
    std::string tail;
    // The rules the tail should state afterwards, not a change to be added: an empty half removes
    // the words of that kind.
    TFrameRules rules;
    std::string expected;
  } cases[] = {
      {"", none, ""},
      {"  brake light", none, "  brake light"},
      {"", counter, " counter=1.0/4:0-14"},
      {"  brake light", counter, "  counter=1.0/4:0-14 brake light"},
      {"brake", counter, " counter=1.0/4:0-14 brake"},
      {"   ", counter, "   counter=1.0/4:0-14"},
      // A word that already says the rule stays as the operator wrote it.
      {"  counter=1.0/4:00-14+1  # x", counter, "  counter=1.0/4:00-14+1  # x"},
      {"  counter=1.0/4:0-14  # x", other, "  counter=2.0/4  # x"},
      {"  counter=1.0/4:0-14  # x", none, "  # x"},
      {"counter=1.0/4:0-14 # x", none, " # x"},
      {"counter=1.0/4:0-14", none, ""},
      {"  a counter=1.0/4:0-14\tb", none, "  a\tb"},
      {"  counter=1.0/4:0-14 # x", both, "  counter=1.0/4:0-14 checksum=0:sum # x"},
      {"  checksum=0:sum # x", both, "  counter=1.0/4:0-14 checksum=0:sum # x"},
      {"  checksum=0:xor # x", counter, "  counter=1.0/4:0-14 # x"},
      {"  # x checksum=0:xor", sum, "  # x checksum=0:sum"},
      {"  counter=1.0/4 checksum=0:sum", none, ""},
      // A tail that never came through the reader: the first word of each
      // kind stands for the rule, the others go.
      {" counter=bad checksum=0:sum counter=2.0/4", both, " counter=1.0/4:0-14 checksum=0:sum"},
  };
  for (const auto& c : cases) {
    // The quotes make leading and trailing blanks visible in a failure message.
    SCOPED_TRACE('"' + c.tail + '"');
    const std::string tail = RewriteRuleWords(c.tail, c.rules);
    EXPECT_EQ(tail, c.expected);
    TFrameRules read;
    // Reading the result back catches a leftover word of the same kind, which the reader would
    // refuse as a second rule.
    EXPECT_EQ(ReadRuleWords(tail, read), "");
    EXPECT_EQ(read, c.rules);
  }
}

}  // namespace
