/*
 * Tests the check that looks through recorded commands and returns one text per problem, depending
 * on the adapter's kind. The table cases build recordings by hand, mostly a correct run or a
 * single departure from one. The live tests send commands through the port, switching its speed on
 * the way, and ask the emulator for the problems it finds in its own recording.
 */
#include "adapter_frames.h"
#include "emulator_fixture.h"
#include "sequence_check.h"

namespace {

// The first field stays 0, so a case expresses order only by a frame's position in the list.
TRecordedFrame Recorded(const TBytes& bytes, uint32_t baud, bool raw = true) { return {0, baud, raw, bytes}; }

// Gives each command the speed BaudFor names for it, so these cases raise no baud problem by
// accident. Cases about a wrong speed call Recorded with their own number.
std::vector<TRecordedFrame> AtTheirBauds(const std::vector<TBytes>& commands) {
  std::vector<TRecordedFrame> frames;
  for (const TBytes& command : commands) frames.push_back(Recorded(command, BaudFor(command)));
  return frames;
}

std::vector<TBytes> Joined(std::initializer_list<std::vector<TBytes>> parts) {
  std::vector<TBytes> all;
  for (const std::vector<TBytes>& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

struct TSequenceCase {
  const char* Name;
  TAdapterKind Kind;
  std::vector<TRecordedFrame> Frames;
  // Matched by position and as substrings, so a case pins down the telling part of a message and
  // not its whole wording.
  std::vector<std::string> Problems;  // a piece of the text of each problem, in order
};

void PrintTo(const TSequenceCase& c, std::ostream* out) { *out << c.Name; }

class EmulatorSequenceCheck : public ::testing::TestWithParam<TSequenceCase> {};

TEST_P(EmulatorSequenceCheck, FlagsWhatTheKindDoesNotTake) {
  const TSequenceCase& c = GetParam();
  const std::vector<std::string> problems = CheckSequence(c.Kind, c.Frames);
  // The counts must agree before the loop indexes both lists; this also catches a single mistake
  // that is reported twice.
  ASSERT_EQ(problems.size(), c.Problems.size()) << ::testing::PrintToString(problems);
  for (size_t i = 0; i < problems.size(); ++i) EXPECT_NE(problems[i].find(c.Problems[i]), std::string::npos) << problems[i];
}

const auto kOstrik = TAdapterKind::Ostrik;
const auto kVarnel = TAdapterKind::Varnel;

// Works on its own copy of the list; with an empty one it makes a recording of a single frame.
std::vector<TRecordedFrame> With(std::vector<TRecordedFrame> frames, const TRecordedFrame& extra) {
  frames.push_back(extra);
  return frames;
}

// Body lengths are tried at the edges: a CAN frame's body may have 4 to 12 bytes, so 4 passes and
// 13 is flagged. LengthByteLies sends 52 01, which announces one body byte and has none. A
// shut-down takes back what the bring-up achieved, so a CAN frame after it is flagged, while a
// second bring-up, as in TwoAttempts, allows frames again.
INSTANTIATE_TEST_SUITE_P(
    Cases, EmulatorSequenceCheck,
    ::testing::Values(
        TSequenceCase{"OstrikRun", kOstrik, AtTheirBauds(Joined({OstrikBringUp(), {CanFrame()}, OstrikShutDown()})), {}},
        TSequenceCase{"VarnelRun", kVarnel, AtTheirBauds(Joined({VarnelBringUp(), {CanFrame()}, VarnelShutDown()})), {}},
        TSequenceCase{"TwoAttempts", kOstrik,
                      AtTheirBauds(Joined({OstrikBringUp(), OstrikShutDown(), OstrikBringUp(), {CanFrame()}})), {}},
        TSequenceCase{"ShortestCanFrame", kOstrik,
                      AtTheirBauds(Joined({OstrikBringUp(), {Frame(0x60, {0x24, 0x0C, 0, 0})}})), {}},
        TSequenceCase{"VarnelFilterAtLineBaud", kVarnel,
                      With({}, Recorded(Frame(0x59, TBytes(32, 0)), 833333)), {"(59h): at 833333 baud, expected 2000000"}},
        TSequenceCase{"CommandAtFilterBaud", kOstrik, With({}, Recorded(Empty(0x52), 2000000)), {"expected 833333"}},
        TSequenceCase{"CanFrameFirst", kOstrik, AtTheirBauds({CanFrame()}), {"(60h): CAN frame before a bring-up ended"}},
        TSequenceCase{"CanFrameAfterShutDown", kOstrik,
                      AtTheirBauds(Joined({OstrikBringUp(), OstrikShutDown(), {CanFrame()}})), {"before a bring-up"}},
        TSequenceCase{"VarnelWithoutItsFilters", kVarnel,
                      AtTheirBauds({Empty(0x52), BitTiming(), Frame(0x53, Filter({}, 8)), Empty(0x52), CanFrame()}),
                      {"before a bring-up"}},
        TSequenceCase{"VarnelCodeToOstrik", kOstrik, AtTheirBauds({Empty(0x90)}), {"(90h): Varnel-only"}},
        TSequenceCase{"UnknownCode", kVarnel, AtTheirBauds({Empty(0x61)}), {"(61h): unknown code"}},
        TSequenceCase{"BitTimingTooShort", kOstrik, AtTheirBauds({Frame(0x55, {0x81, 0xFE})}),
                      {"body of 2 bytes, expected 3"}},
        TSequenceCase{"CanFrameTooLong", kOstrik, AtTheirBauds(Joined({OstrikBringUp(), {Frame(0x60, TBytes(13, 0))}})),
                      {"expected 4 to 12"}},
        TSequenceCase{"LengthByteLies", kOstrik, With({}, Recorded({0x52, 0x01}, 833333)), {"length byte 1 but 0"}},
        TSequenceCase{"CookedLine", kOstrik, With({}, Recorded(Empty(0x52), 833333, false)), {"(52h): line not raw"}}),
    [](const auto& info) { return info.param.Name; });

// The same check on the live line, with the baud switch done on the port.
class EmulatorSequenceLive : public TEmulatorFixture {
 protected:
  void Send(const std::vector<TBytes>& commands) {
    for (const TBytes& command : commands) {
      // The speed is set before each write because the recording notes the line's speed with the
      // frame.
      ASSERT_TRUE(line_->SetLine(BaudFor(command), true));
      ASSERT_TRUE(line_->Write(command));
      // Reading the whole echo first keeps the next SetLine from changing the speed under a
      // command still on its way.
      ASSERT_EQ(line_->Read(command.size(), kGenerous), command);
    }
  }
};

TEST_F(EmulatorSequenceLive, AcceptsAVarnelRun) {
  StartEmulator({.Kind = TAdapterKind::Varnel});
  Send(Joined({VarnelBringUp(), {CanFrame()}, VarnelShutDown()}));
  EXPECT_TRUE(emulator_->SequenceProblems().empty()) << ::testing::PrintToString(emulator_->SequenceProblems());
  // The run opens with a command at the filter speed and the next is back at 833333, so the
  // recording must follow the switch on the port.
  EXPECT_EQ(emulator_->Frames().at(0).Baud, 2000000u);
  EXPECT_EQ(emulator_->Frames().at(1).Baud, 833333u);
}

TEST_F(EmulatorSequenceLive, FlagsAVarnelBringUpSentToAnOstrik) {
  StartEmulator({.Kind = TAdapterKind::Ostrik});
  // Send insists on the echo here too: the emulator answers a command of the wrong kind and
  // reports it only as a problem.
  Send({VarnelBringUp().at(0)});
  const std::vector<std::string> problems = emulator_->SequenceProblems();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("Varnel-only"), std::string::npos);
}

}  // namespace
