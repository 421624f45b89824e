// Templates made from recordings of a bus: hand-made recordings, each
// showing one thing the template must find (a counter, a checksum, a
// period, a frame that is not periodic), what is left out, what refuses a
// recording, and the demonstration template's frames sent as the worker
// sends them and made into a template again.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_test_helpers.h"
#include "frame_makers.h"
#include "frame_rule_words.h"
#include "recording_makers.h"
#include "rule_makers.h"
#include "template_file.h"
#include "template_from_recording.h"
#include "test_dir.h"
#include "text_lines.h"

namespace {

using TBytes = std::vector<uint8_t>;
const std::filesystem::path kSourceDir = PELLARIN_SOURCE_DIR;

// A frame line: the head padded to 39 characters, then the tail.
std::string Line(std::string head, const std::string& tail) {
  head.resize(kFrameLineHead, ' ');
  return head + tail;
}

uint8_t Crc8Over1234(uint8_t b1, uint8_t b2) {
  const uint8_t covered[] = {0x34, 0x12, b1, b2};
  return ChecksumOf(TChecksumAlg::Crc8, covered, 4);
}

// A signal that moves by no rule.
uint8_t Signal(int n) { return static_cast<uint8_t>(n * n * 7 + 3); }

class TemplateFromRecordingTest : public ::testing::Test {
 protected:
  TRecordingTemplate Make(const std::string& text, std::optional<uint32_t> bitRate = std::nullopt,
                          const std::string& name = "drive.log", bool receivedOnly = false) {
    path_ = (dir_.Path() / name).string();
    WriteBytes(path_, text);
    return TemplateFromRecording(path_, bitRate, receivedOnly);
  }
  static std::vector<TTemplateFrame> FramesOf(const TRecordingTemplate& made) {
    const TTemplateContent content = ParseTemplateLines(made.Lines, "made.ini");
    EXPECT_EQ(content.Error, "");
    return content.Frames;
  }
  const std::string& Path() const { return path_; }

  TTestDir dir_;
  std::string path_;
};

struct TRecordingCase {
  const char* name;
  std::vector<TRecordingFrame> frames;
  std::string line;  // the one frame line of the template
};

TEST_F(TemplateFromRecordingTest, EachHandMadeRecordingGivesItsFrame) {
  const TRecordingCase cases[] = {
      {"a counter with STEP 2 and a MIN-MAX range, in the low nibble",
       FramesWithGaps(0x200, 0, {10}, 40,
                      [](int n) { return TBytes{static_cast<uint8_t>(0xA0 | (3 + 2 * n % 9)), 0x11, 0x22}; }),
       Line("1 0009 00000200 A9 11 22", " counter=0.0/4:3-11+2 from 40 frames 10 ms apart")},
      {"a counter in the high nibble",
       FramesWithGaps(0x210, 0, {20}, 20, [](int n) { return TBytes{0x55, static_cast<uint8_t>((n % 16) << 4 | 7)}; }),
       Line("1 0013 00000210 55 37", " counter=1.4/4 from 20 frames 20 ms apart")},
      {"a checksum that only a data identifier explains (1234h, given as the lowest of its kind)",
       FramesWithGaps(0x220, 0, {50}, 30,
                      [](int n) { return TBytes{Crc8Over1234(Signal(n), 0x40), Signal(n), 0x40}; }),
       Line("1 0031 00000220 E8 02 40", " checksum=0:crc8@00F7 from 30 frames 50 ms apart")},
      {"a frame with no rule", FramesWithGaps(0x300, 5, {100}, 20, [](int) { return TBytes{1, 2, 3, 4}; }),
       Line("1 0063 00000300 01 02 03 04", " from 20 frames 100 ms apart")},
      {"a signal that changes by no rule keeps its last value",
       FramesWithGaps(0x310, 5, {100}, 20, [](int n) { return TBytes{Signal(n), 0x55}; }),
       Line("1 0063 00000310 E2 55", " from 20 frames 100 ms apart")},
      {"jittered periods", FramesWithGaps(0x400, 0, {88, 112, 95, 105, 100, 115, 85}, 50, [](int) { return TBytes{0xAA}; }),
       Line("1 0063 00000400 AA", " from 50 frames 100 ms apart")},
      {"a frame every millisecond: period 0",
       FramesWithGaps(0x401, 0, {1}, 30, [](int) { return TBytes{0xBB}; }),
       Line("1 0000 00000401 BB", " from 30 frames 1 ms apart")},
      {"an identifier seen once", FramesWithGaps(0x98DAF110, 300, {1}, 1, [](int) { return TBytes{2, 0x3E, 0}; }),
       Line("0 0000 98DAF110 02 3E 00", " from 1 frame: seen once")},
      {"an aperiodic one",
       FramesWithGaps(0x7DF, 0, {5, 400, 60, 1500, 20, 250, 900, 10}, 25, [](int) { return TBytes{2, 1, 0x0D}; }),
       Line("0 009A 000007DF 02 01 0D", " from 25 frames: not periodic: 0 of 24 gaps within 20 % of the median 155 ms")},
      {"a burst", FramesWithGaps(0x7E8, 0, {0}, 12, [](int) { return TBytes{0x2C}; }),
       Line("0 0000 000007E8 2C", " from 12 frames: gaps under 1 ms, a burst rather than a period")},
      {"gaps longer than a period can be", FramesWithGaps(0x600, 0, {70000}, 3, [](int) { return TBytes{1}; }),
       Line("0 FFFF 00000600 01", " from 3 frames: gaps above 65536 ms, longer than a period can be")},
      {"lengths that change: the last one",
       FramesWithGaps(0x500, 0, {10}, 4, [](int n) { return TBytes(static_cast<std::size_t>(2 + n), 0x11); }),
       Line("1 0009 00000500 11 11 11 11 11", " from 4 frames of 2 to 5 bytes 10 ms apart")},
  };
  for (const TRecordingCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TRecordingTemplate made = Make(CandumpText(c.frames));
    ASSERT_EQ(made.Error, "");
    ASSERT_EQ(made.Lines.size(), 9u);
    EXPECT_EQ(made.Lines[8], c.line);
    // And the window reads it as it was meant.
    const std::vector<TTemplateFrame> frames = FramesOf(made);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(FrameLineText(frames[0]), c.line);
  }
}

TEST_F(TemplateFromRecordingTest, TheTemplateIsOneAWindowReadsWithTheRecordingsNameAndItsSettings) {
  const TRecordingTemplate made = Make(CandumpText(Merged({
      FramesWithGaps(0x98FEF100, 0, {100}, 10, [](int) { return TBytes{1}; }),
      FramesWithGaps(0x123, 3, {100}, 10, [](int) { return TBytes{2}; }),
      FramesWithGaps(0x80000005, 7, {100}, 10, [](int) { return TBytes{3}; }),
      FramesWithGaps(0x005, 9, {100}, 10, [](int) { return TBytes{4}; }),
  })));
  ASSERT_EQ(made.Error, "");
  EXPECT_EQ(made.Lines, (std::vector<std::string>{
                            "From drive.log (can0), 4 identifiers, bit rate not recorded: 500000 assumed",
                            "500000", "4", "2", "257", "393", "120", "120",
                            Line("1 0063 00000005 04", " from 10 frames 100 ms apart"),
                            Line("1 0063 00000123 02", " from 10 frames 100 ms apart"),
                            Line("1 0063 80000005 03", " from 10 frames 100 ms apart"),
                            Line("1 0063 98FEF100 01", " from 10 frames 100 ms apart"),
                        }));
  EXPECT_TRUE(made.BitRateAssumed);
  EXPECT_EQ(made.Identifiers, 4u);
  EXPECT_EQ(made.Read.Frames, 40u);
}

TEST_F(TemplateFromRecordingTest, TheBitRateIsTheOneGivenElseTheFilesElseAnAssumedOne) {
  const std::vector<TRecordingFrame> frames = FramesWithGaps(0x123, 0, {10}, 3, [](int) { return TBytes{1}; });
  std::string asc = kAscHeader + AscLine(frames[0], "  Length = 488000 BitCount = 61 ID = 291");
  for (std::size_t i = 1; i < frames.size(); ++i) asc += AscLine(frames[i]);
  const struct {
    const char* name;
    std::string text;
    std::optional<uint32_t> given;
    std::string rate;
    bool assumed;
  } cases[] = {
      {"a candump log", CandumpText(frames), std::nullopt, "500000", true},
      {"a candump log and --bit-rate", CandumpText(frames), 250000, "250000", false},
      {"an ASC file that gives its rate", asc, std::nullopt, "125000", false},
      {"an ASC file and --bit-rate", asc, 1000000, "1000000", false},
      {"an ASC file without", AscText(frames), std::nullopt, "500000", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TRecordingTemplate made = Make(c.text, c.given);
    ASSERT_EQ(made.Error, "");
    EXPECT_EQ(made.Lines[1], c.rate);
    EXPECT_EQ(made.BitRateAssumed, c.assumed);
    EXPECT_EQ(made.Lines[0].find("assumed") != std::string::npos, c.assumed) << made.Lines[0];
  }
}

TEST_F(TemplateFromRecordingTest, FramesATemplateCannotSendAreLeftOutAndCounted) {
  const std::string text = "(1700000000.000000) can0 123#11\n"
                           "(1700000000.001000) can0 123#R\n"
                           "(1700000000.002000) can0 124###80000000001:00000000#AABB\n"
                           "(1700000000.003000) can0 124###80000000001:00000000#AABB\n"
                           "(1700000000.004000) can0 20000004#0000000000000000\n"
                           "(1700000000.005000) can1 123#22\n"
                           "(1700000000.006000) vcan7 125#22\n"
                           "(1700000000.010000) can1 125#22\n"
                           "(1700000000.010000) can0 123#11\n"
                           "(1700000000.020000) can0 123#1";
  const TRecordingTemplate made = Make(text);
  ASSERT_EQ(made.Error, "");
  EXPECT_EQ(made.Read.Frames, 2u);
  EXPECT_EQ(made.Lines[0], "From drive.log (can0), 1 identifier, bit rate not recorded: 500000 assumed; left out: "
                           "1 remote frame, 2 CAN XL frames, 1 error frame, 3 frames of other buses than can0, the "
                           "last line 10, cut short");
  EXPECT_EQ(made.Lines[8], Line("1 0009 00000123 11", " from 2 frames 10 ms apart"));
}

// A recording with both directions, as a receiving run's CAN log holds
// them: both by default, the received ones (and those not marked) alone
// where asked, the frames marked sent counted as left out.
TEST_F(TemplateFromRecordingTest, TheReceivedFramesAloneWhereAsked) {
  const struct {
    const char* name;
    std::string text;
  } recordings[] = {
      {"drive.log",
       "(1700000000.000000) can0 123#11 R\n"
       "(1700000000.005000) can0 456#22 T\n"
       "(1700000000.010000) can0 123#11 R\n"
       "(1700000000.015000) can0 456#22 T\n"
       "(1700000000.020000) can0 321#33\n"},
      {"drive.asc",
       "date Thu Dec 17 06:00:19.000 am 2026\nbase hex  timestamps absolute\n"
       "   0.000000 1  123             Rx   d 1 11\n"
       "   0.005000 1  456             Tx   d 1 22\n"
       "   0.010000 1  123             Rx   d 1 11\n"
       "   0.015000 1  456             Tx   d 1 22\n"
       "   0.020000 1  321             Rx   d 1 33\n"},
  };
  for (const auto& r : recordings) {
    SCOPED_TRACE(r.name);
    const TRecordingTemplate both = Make(r.text, std::nullopt, r.name);
    ASSERT_EQ(both.Error, "");
    EXPECT_EQ(both.Identifiers, 3u);
    EXPECT_EQ(both.Read.Sent, 0u);
    const TRecordingTemplate received = Make(r.text, std::nullopt, r.name, true);
    ASSERT_EQ(received.Error, "");
    std::vector<uint32_t> ids;
    for (const TTemplateFrame& f : FramesOf(received)) ids.push_back(f.CanId);
    EXPECT_EQ(ids, (std::vector<uint32_t>{0x123, 0x321}));
    EXPECT_EQ(received.Read.Sent, 2u);
    EXPECT_EQ(received.Read.Frames, 3u);
    EXPECT_NE(received.Lines[0].find("; left out: 2 frames marked sent"), std::string::npos) << received.Lines[0];
  }
  // A recording whose every frame is the run's own has none to make a template of.
  const TRecordingTemplate none = Make("(1700000000.000000) can0 456#22 T\n", std::nullopt, "own.log", true);
  EXPECT_EQ(none.Error, "Recording " + Path() + ": it holds no received CAN data frame to make a template of (1 frame "
                        "marked sent left out); no template was made.");
}

// CAN FD frames of either format become FD lines with their length and
// bit-rate switch; a counter in their first bytes is found as in a classic
// frame.
TEST_F(TemplateFromRecordingTest, CanFdFramesBecomeFdLines) {
  // candump's FD form: the flags digit after "##" (bit 0: BRS).
  const auto candump = [](const TRecordingFrame& f, int flags) {
    std::string line = CandumpLine(f);
    return line.insert(line.find('#') + 1, "#" + std::string(1, "0123456789ABCDEF"[flags]));
  };
  // python-can's CANFD line.
  const auto asc = [](const TRecordingFrame& f, bool brs) {
    char head[160];
    const bool extended = (f.CanId & 0x80000000u) != 0;
    char id[16];
    std::snprintf(id, sizeof id, extended ? "%Xx" : "%X", f.CanId & 0x1FFFFFFFu);
    std::snprintf(head, sizeof head, "%4lld.%06lld CANFD   1 Rx   %8s  %32s %d 0 %x %2zu ",
                  static_cast<long long>(f.Micros / 1000000), static_cast<long long>(f.Micros % 1000000), id, "",
                  brs ? 1 : 0, static_cast<unsigned>(DlcOfLength(static_cast<uint8_t>(f.Data.size()))), f.Data.size());
    return head + HexBytes(f.Data, " ") + "        0    0     " + (brs ? "3000" : "1000") + " 0 0 0 0 0\n";
  };
  const auto counted = [](int n) {
    TBytes data(12, 0x5A);
    data[0] = static_cast<uint8_t>(n);
    return data;
  };
  const auto wide = [](int) {
    TBytes data(64);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
    return data;
  };
  const std::vector<TRecordingFrame> brsFrames = FramesWithGaps(0x123, 0, {10}, 20, counted);
  const std::vector<TRecordingFrame> wideFrames = FramesWithGaps(0x9ABCDEF0, 1, {20}, 10, wide);
  std::string wideBytes;
  for (uint8_t b : wide(0)) {
    char pair[4];
    std::snprintf(pair, sizeof pair, " %02X", b);
    wideBytes += pair;
  }
  const std::string want123 = "1 0009 FD+BRS 00000123 13 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A  counter=0.0/8 from 20 frames 10 ms apart";
  const std::string wantWide = "1 0013 FD 9ABCDEF0" + wideBytes + "  from 10 frames 20 ms apart";
  for (const bool isAsc : {false, true}) {
    SCOPED_TRACE(isAsc ? "ASC" : "candump");
    std::string text = isAsc ? std::string(kAscHeader) : "";
    std::vector<std::pair<int64_t, std::string>> lines;
    for (const TRecordingFrame& f : brsFrames) lines.emplace_back(f.Micros, isAsc ? asc(f, true) : candump(f, f.Micros % 20000 ? 3 : 1));
    for (const TRecordingFrame& f : wideFrames) lines.emplace_back(f.Micros, isAsc ? asc(f, false) : candump(f, f.Micros % 40000 ? 0 : 2));
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [at, line] : lines) text += line;
    if (isAsc) text += "End TriggerBlock\n";
    const TRecordingTemplate made = Make(text, std::nullopt, isAsc ? "drive.asc" : "drive.log");
    ASSERT_EQ(made.Error, "");
    EXPECT_EQ(made.Read.Frames, 30u);
    EXPECT_EQ(made.Lines[0].find("left out"), std::string::npos) << made.Lines[0];
    ASSERT_EQ(made.Lines.size(), 10u);
    EXPECT_EQ(made.Lines[8], want123);
    EXPECT_EQ(made.Lines[9], wantWide);
    const std::vector<TTemplateFrame> frames = FramesOf(made);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_TRUE(frames[0].Fd && frames[0].Brs);
    EXPECT_EQ(frames[0].Length, 12);
    EXPECT_TRUE(frames[1].Fd && !frames[1].Brs);
    EXPECT_EQ(frames[1].Length, 64);
  }
}

TEST_F(TemplateFromRecordingTest, ALastLineWithoutItsLineEndIsTakenOnlyWhenItIsWhole) {
  const std::string whole = CandumpText(FramesWithGaps(0x100, 0, {10}, 10, [](int) { return TBytes{0x11, 0x22, 0x33}; }));
  const struct {
    const char* name;
    std::string last;
    uint64_t frames;     // taken from the whole recording
    std::string first;   // the comment of identifier 100's frame
    int cutShort;
  } cases[] = {
      {"whole", "(1700000000.100000) can0 100#112233", 11, "from 11 frames", 0},
      {"cut in a byte", "(1700000000.100000) can0 100#11223", 10, "from 10 frames", 11},
      {"cut between bytes", "(1700000000.100000) can0 100#1122", 10, "from 10 frames", 11},
      {"cut in the time stamp", "(17000", 10, "from 10 frames", 11},
      {"a new identifier", "(1700000000.100000) can0 101#11", 11, "from 10 frames", 0},
      // With its line end, a line that reads is a frame, whatever its length.
      {"ended after all", "(1700000000.100000) can0 100#1122\n", 11, "from 11 frames of 2 to 3 bytes", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TRecordingTemplate made = Make(whole + c.last);
    ASSERT_EQ(made.Error, "");
    EXPECT_EQ(made.Read.Frames, c.frames);
    EXPECT_EQ(made.Read.CutShortLine, c.cutShort);
    EXPECT_NE(made.Lines[8].find(c.first), std::string::npos) << made.Lines[8];
  }
}

TEST_F(TemplateFromRecordingTest, ALineThatDoesNotReadRefusesTheRecordingNamingItsFileAndLine) {
  const std::string good = "(1700000000.000000) can0 123#11\n";
  const struct {
    const char* name;
    std::string text;
    std::string error;  // after "Recording <path>"
  } cases[] = {
      {"a malformed candump line", good + good + "(1700000000.000000) can0 123#1G\n" + good,
       ", line 3: the data \"1G\" is not pairs of hexadecimal digits; no template was made."},
      {"a malformed ASC frame line", kAscHeader + "   0.1 1  123  Rx   d 2 11\n",
       ", line 7: \"0.1 1  123  Rx   d 2 11\": the DLC 2 stands for 2 data bytes, but fewer follow; no template was made."},
      // A dozen lines of the largest stamp: the second already goes beyond.
      {"relative ASC times beyond any a recording can hold",
       [] {
         std::string text = "base hex  timestamps relative\n";
         for (int i = 0; i < 12; ++i) text += "999999999999.999999 1  123  Rx  d 1 11\n";
         return text;
       }(),
       ", line 3: \"999999999999.999999 1  123  Rx  d 1 11\": counted from the line before (timestamps relative), "
       "its time comes to more than 999999999999.999999 seconds, beyond any a recording can hold; no template was "
       "made."},
      {"neither", "\n\nhello\n",
       ", line 3: \"hello\" is neither a candump log line such as (1436509052.249713) can0 123#11223344 nor a line of "
       "an ASC file such as base hex  timestamps absolute nor of a TRC file such as ;$FILEVERSION=2.1; no template "
       "was made."},
      {"an ASC line in a candump log", good + kAscHeader,
       ", line 2: \"date Tue Nov 14 10:13:20.000 pm 2023\" is not a candump log line such as (1436509052.249713) "
       "can0 123#11223344; no template was made."},
      {"no frame at all", kAscHeader, ": it holds no CAN data frame to make a template of; no template was made."},
      {"only remote frames", "(1.0) can0 123#R\n", ": it holds no CAN data frame to make a template of; no template was made."},
      {"an empty file", "", ": it holds no CAN data frame to make a template of; no template was made."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TRecordingTemplate made = Make(c.text);
    EXPECT_EQ(made.Error, "Recording " + Path() + c.error);
    EXPECT_TRUE(made.Lines.empty());
  }
}

TEST_F(TemplateFromRecordingTest, AFileThatCannotBeReadIsNamedWithTheReason) {
  EXPECT_EQ(TemplateFromRecording((dir_.Path() / "none.log").string(), std::nullopt).Error,
            "Recording " + (dir_.Path() / "none.log").string() + ": there is no such file.");
  EXPECT_EQ(TemplateFromRecording(dir_.Path().string(), std::nullopt).Error,
            "Recording " + dir_.Path().string() + ": this is a folder, not a recording.");
  const std::filesystem::path locked = dir_.Path() / "locked.log";
  WriteBytes(locked, "(1.0) can0 123#11\n");
  std::filesystem::permissions(locked, std::filesystem::perms::none);
  TAsOrdinaryUser user;
  if (!user.Ok()) GTEST_SKIP() << "cannot act as an ordinary user";
  EXPECT_EQ(TemplateFromRecording(locked.string(), std::nullopt).Error,
            "Recording " + locked.string() + ": File access denied.");
}

TEST_F(TemplateFromRecordingTest, MoreIdentifiersThanATemplateHoldsRefuseTheRecordingAtTheFirstTooMany) {
  std::vector<TRecordingFrame> frames;
  for (uint32_t id = 0; id < 256; ++id) frames.push_back({id * 1000, id, {1}});
  const TRecordingTemplate made = Make(CandumpText(frames));
  EXPECT_EQ(made.Error, "Recording " + Path() +
                            ", line 256: the identifier 0FF is the 256th, more than the 255 frames a template holds; "
                            "no template was made.");
  frames.pop_back();
  EXPECT_EQ(Make(CandumpText(frames)).Identifiers, 255u);
}

// The demonstration template's frames, sent for a minute as the worker
// sends them (its schedule, its rules), come back as the same frames with
// the same periods and rules, from a candump log and from an ASC file; and
// the template made puts the same bytes on the wire.
TEST_F(TemplateFromRecordingTest, TheDemonstrationTemplateSentForAMinuteComesBackAsItself) {
  std::vector<std::string> lines;
  std::string error;
  ASSERT_TRUE(ReadLines((kSourceDir / "templates" / "3.ini").string(), lines, error, kTemplateLimits)) << error;
  const TTemplateContent demo = ParseTemplateLines(lines, "3.ini");
  ASSERT_EQ(demo.Error, "");
  const std::vector<TRecordingFrame> wire = WireFrames(demo.Frames, 60, 24);
  for (const std::string& text : {CandumpText(wire), AscText(wire)}) {
    SCOPED_TRACE(text.substr(0, 20));
    const TRecordingTemplate made = Make(text);
    ASSERT_EQ(made.Error, "");
    const std::vector<TTemplateFrame> back = FramesOf(made);
    ASSERT_EQ(back.size(), demo.Frames.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
      SCOPED_TRACE(made.Lines[8 + i]);
      EXPECT_EQ(back[i].CanId, demo.Frames[i].CanId);
      EXPECT_EQ(back[i].Period, demo.Frames[i].Period);
      EXPECT_EQ(back[i].Length, demo.Frames[i].Length);
      EXPECT_EQ(back[i].Enabled, demo.Frames[i].Enabled);
      EXPECT_EQ(back[i].Rules, demo.Frames[i].Rules);
    }
    const std::vector<TRecordingFrame> again = WireFrames(back, 5, 7), first = WireFrames(demo.Frames, 5, 7);
    ASSERT_EQ(again.size(), first.size());
    for (std::size_t i = 0; i < again.size(); ++i) {
      ASSERT_EQ(again[i].CanId, first[i].CanId) << i;
      ASSERT_EQ(again[i].Data, first[i].Data) << i;
    }
  }
}

// 256 data identifiers give the same checksums; the one written is the
// lowest, and it gives the same bytes as the one the sender used.
TEST_F(TemplateFromRecordingTest, ADataIdentifierFoundGivesTheSameChecksumsAsTheSendersForAnyData) {
  for (const TChecksumAlg alg : {TChecksumAlg::Crc8, TChecksumAlg::Crc8H2F}) {
    for (const uint16_t id : {0x0000, 0x1234, 0xFFFF, 0xA55A}) {
      SCOPED_TRACE(id);
      const TFrameRules sender{Counter(1, 0, 4, 0, 14), Checksum(alg, 7, id)};
      const TTemplateFrame frame = TemplateFrame(true, 9, 0x321, {1, 0, 3, 4, 5, 6, 7, 0}, sender);
      const std::vector<TTemplateFrame> back = FramesOf(Make(CandumpText(WireFrames({frame}, 2, 1))));
      ASSERT_EQ(back.size(), 1u);
      const TChecksumRule& found = back[0].Rules.Checksum;
      EXPECT_EQ(found.Alg, alg);
      EXPECT_EQ(found.Byte, 7);
      EXPECT_LT(found.DataId, 0x100);
      for (int value = 0; value < 256; ++value) {
        uint8_t a[8] = {static_cast<uint8_t>(value), 1, 2, 3, static_cast<uint8_t>(value * 3), 5, 6, 0};
        uint8_t b[8];
        std::copy(a, a + 8, b);
        ApplyRules({{}, sender.Checksum}, 0, a, 8);
        ApplyRules({{}, found}, 0, b, 8);
        ASSERT_EQ(a[7], b[7]) << value;
      }
    }
  }
}

// A checksum of any algorithm lies anywhere in a CAN FD frame of any
// length: the search finds each, at its place, over all the frame's bytes.
TEST_F(TemplateFromRecordingTest, ChecksumsOfEveryAlgorithmAreFoundAnywhereInFdFramesOfEveryLength) {
  const struct {
    TChecksumRule rule;
    std::vector<uint8_t> lengths;
  } cases[] = {
      {Checksum(TChecksumAlg::Xor, 63), {64}},
      {Checksum(TChecksumAlg::Sum, 20), {24}},
      {Checksum(TChecksumAlg::Crc8, 47), {48}},
      {Checksum(TChecksumAlg::Crc8H2F, 9, 0x1234), {12, 64}},
      {Checksum(TChecksumAlg::Crc16Ccitt, 0), {16, 64}},
      {Checksum(TChecksumAlg::Crc16Ccitt, 30, 0xBEEF), {32, 64}},
      {Checksum(TChecksumAlg::Crc32P4, 8), {20, 64}},
      {Checksum(TChecksumAlg::Crc32P4, 60), {64}},
  };
  for (const auto& c : cases)
    for (const uint8_t length : c.lengths) {
      SCOPED_TRACE(RuleWords({{}, c.rule}) + " in " + std::to_string(length) + " bytes");
      // A counter in byte 2 and a signal that moves every other frame
      // outside the checksum: every byte between is covered too.  (With
      // xor, any byte is the xor of the others once one is: the checksum
      // is the byte that changes most.)
      std::vector<uint8_t> data = CountingBytes(length);
      const uint8_t moving = c.rule.Byte > 4 ? 4 : static_cast<uint8_t>(length - 1);
      const TFrameRules sender{Counter(2, 0, 8, 0, 255), c.rule};
      std::vector<TRecordingFrame> wire = WireFrames({FdTemplateFrame(true, 9, 0x1A0, data, sender)}, 2, 3);
      for (std::size_t n = 0; n < wire.size(); ++n) {
        wire[n].Data[moving] = Signal(static_cast<int>(n / 2));
        uint8_t bytes[kMaxFdLength] = {};
        std::copy(wire[n].Data.begin(), wire[n].Data.end(), bytes);
        ApplyRules({{}, c.rule}, 0, bytes, length);
        wire[n].Data.assign(bytes, bytes + length);
      }
      const std::vector<TTemplateFrame> back = FramesOf(Make(CandumpText(wire)));
      ASSERT_EQ(back.size(), 1u);
      EXPECT_TRUE(back[0].Fd);
      EXPECT_EQ(back[0].Length, length);
      const TChecksumRule& found = back[0].Rules.Checksum;
      EXPECT_EQ(found.Alg, c.rule.Alg);
      EXPECT_EQ(found.Byte, c.rule.Byte);
      EXPECT_EQ(found.HasDataId, c.rule.HasDataId);
      // crc8's data identifiers come in kinds of 256 that give the same
      // checksums; crc16ccitt's each give their own.
      if (c.rule.Alg == TChecksumAlg::Crc16Ccitt) {
        EXPECT_EQ(found.DataId, c.rule.DataId);
      }
      EXPECT_EQ(back[0].Rules.Counter, sender.Counter);
      for (int value = 0; value < 64; ++value) {
        uint8_t a[kMaxFdLength] = {}, b[kMaxFdLength] = {};
        for (uint8_t i = 0; i < length; ++i) a[i] = b[i] = static_cast<uint8_t>(value * 37 + i * 11);
        ApplyRules({{}, c.rule}, 0, a, length);
        ApplyRules({{}, found}, 0, b, length);
        ASSERT_TRUE(std::equal(a, a + length, b)) << value;
      }
    }
}

// A recording whose frames hold no checksum gives none, however long they
// are: 64 bytes of 20 frames leave no room for chance.
TEST_F(TemplateFromRecordingTest, LongFramesWithoutAChecksumGetNone) {
  std::vector<TRecordingFrame> frames = FramesWithGaps(0x1B0, 0, {10}, 20, [](int n) {
    std::vector<uint8_t> data(64);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(Signal(n + static_cast<int>(i)) ^ i);
    return data;
  });
  for (TRecordingFrame& f : frames) f.Fd = true;
  const std::vector<TTemplateFrame> back = FramesOf(Make(CandumpText(frames)));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].Rules.Checksum.Alg, TChecksumAlg::None) << RuleWords(back[0].Rules);
}

// The fixture a generator of its own wrote (make_fd_crc_log.py, CRCs by
// Python's binascii and by hand): E2E profile 5 and 4 in 64-byte frames.
TEST_F(TemplateFromRecordingTest, AnFdRecordingWithCrcsOver64BytesGivesTheirRules) {
  const TRecordingTemplate made = TemplateFromRecording((kSourceDir / "tests" / "recordings" / "fixtures" / "fd_crc.log").string(),
                                                        std::nullopt);
  ASSERT_EQ(made.Error, "");
  const std::vector<TTemplateFrame> frames = FramesOf(made);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(RuleWords(frames[0].Rules), "counter=2.0/8 checksum=0:crc16ccitt@1234");
  EXPECT_EQ(RuleWords(frames[1].Rules), "counter=3.0/8 checksum=8:crc32p4");
  for (const TTemplateFrame& f : frames) {
    EXPECT_TRUE(f.Fd);
    EXPECT_EQ(f.Length, 64);
  }
}

}  // namespace
