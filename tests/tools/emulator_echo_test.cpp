#include <sys/stat.h>

#include <thread>

#include "adapter_frames.h"
#include "emulator_fixture.h"

namespace {

class EmulatorEcho : public TEmulatorFixture {
 protected:
  void SetUp() override { StartEmulator({}); }
};

TEST_F(EmulatorEcho, AnswersEachCommandWithItsEchoAndRecordsIt) {
  const std::vector<TBytes> commands = {Empty(0x52), BitTiming(), CanFrame()};
  for (const TBytes& command : commands) {
    ASSERT_TRUE(line_->Write(command));
    EXPECT_EQ(line_->Read(command.size(), kGenerous), command);
  }
  const std::vector<TRecordedFrame> frames = emulator_->Frames();
  ASSERT_EQ(frames.size(), commands.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].Bytes, commands[i]);
    EXPECT_EQ(frames[i].Baud, 833333u);
    EXPECT_TRUE(frames[i].RawLine);
    if (i > 0) {
      EXPECT_GE(frames[i].Nanos, frames[i - 1].Nanos);
    }
  }
  EXPECT_TRUE(Replies(0).empty()) << "one echo per command, nothing else";
}

// The virtual adapter runs for hours: without a record the emulator answers
// and counts as before but keeps nothing, not even the problem a CAN frame
// before any bring-up is.
class EmulatorWithoutRecord : public TEmulatorFixture {};

TEST_F(EmulatorWithoutRecord, AnswersAndCountsButKeepsNothing) {
  StartEmulator({.Record = false});
  const std::vector<TBytes> commands = {CanFrame(), Empty(0x52), CanFrame()};
  for (const TBytes& command : commands) {
    ASSERT_TRUE(line_->Write(command));
    EXPECT_EQ(line_->Read(command.size(), kGenerous), command);
  }
  ASSERT_TRUE(emulator_->WaitForFrames(commands.size(), kGenerous));
  EXPECT_EQ(emulator_->FrameCount(), commands.size());
  EXPECT_TRUE(emulator_->Frames().empty());
  EXPECT_TRUE(emulator_->SequenceProblems().empty());
}

TEST_F(EmulatorEcho, AssemblesAFrameSplitAcrossWrites) {
  const TBytes command = Frame(0x53, Filter({}, 8));
  const std::vector<TBytes> pieces = {{command.begin(), command.begin() + 1},
                                      {command.begin() + 1, command.begin() + 12},
                                      {command.begin() + 12, command.end()}};
  for (const TBytes& piece : pieces) {
    ASSERT_TRUE(line_->Write(piece));
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(line_->Read(command.size(), kGenerous), command);
  ASSERT_TRUE(emulator_->WaitForFrames(1, kGenerous));
  const std::vector<TRecordedFrame> frames = emulator_->Frames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].Bytes, command);
}

TEST_F(EmulatorEcho, TakesTwoFramesInOneWriteAsTwoCommands) {
  TBytes both = Empty(0x52);
  const TBytes second = BitTiming();
  both.insert(both.end(), second.begin(), second.end());
  ASSERT_TRUE(line_->Write(both));
  EXPECT_EQ(line_->Read(both.size(), kGenerous), both);
  ASSERT_TRUE(emulator_->WaitForFrames(2, kGenerous));
  EXPECT_EQ(emulator_->Frames()[1].Bytes, second);
}

// The program closes and reopens the port between attempts.
TEST_F(EmulatorEcho, KeepsTheLineAndItsSettingsAcrossCloseAndReopen) {
  line_.reset();
  line_ = std::make_unique<TSlaveLine>(emulator_->SlavePath());
  ASSERT_GE(line_->Fd(), 0);
  ASSERT_TRUE(line_->Write(Empty(0x52)));
  EXPECT_EQ(line_->Read(2, kGenerous), Empty(0x52));
  const std::vector<TRecordedFrame> frames = emulator_->Frames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].Baud, 833333u);
  EXPECT_TRUE(frames[0].RawLine);
}

TEST_F(EmulatorEcho, StopsWhileTheProgramStillHoldsThePort) {
  const std::string path = emulator_->SlavePath();
  ASSERT_TRUE(line_->Write({0x53, 0x20}));  // the start of a frame
  emulator_->Stop();
  struct stat info {};
  EXPECT_NE(stat(path.c_str(), &info), 0) << "the device node is gone";
  EXPECT_EQ(emulator_->Frames().size(), 0u);
}

struct TLineCase {
  const char* Name;
  uint32_t Baud;
  bool Raw;
  TBytes Command;
  bool Answered;
};

void PrintTo(const TLineCase& c, std::ostream* out) { *out << c.Name; }

class EmulatorLineSettings : public TEmulatorFixture, public ::testing::WithParamInterface<TLineCase> {};

TEST_P(EmulatorLineSettings, RecordsTheBaudRateAndRawnessOfTheLine) {
  const TLineCase& c = GetParam();
  StartEmulator({.Kind = TAdapterKind::Varnel}, c.Baud, c.Raw);
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(line_->Write(c.Command));
    const std::vector<TBytes> replies = Replies(c.Answered ? 1 : 0);
    EXPECT_EQ(replies, c.Answered ? std::vector<TBytes>{c.Command} : std::vector<TBytes>{});
  }
  ASSERT_TRUE(emulator_->WaitForFrames(2, kGenerous));
  const std::vector<TRecordedFrame> frames = emulator_->Frames();
  ASSERT_EQ(frames.size(), 2u) << "only what was sent, nothing the emulator wrote itself";
  for (const TRecordedFrame& frame : frames) {
    EXPECT_EQ(frame.Bytes, c.Command);
    EXPECT_EQ(frame.Baud, c.Baud);
    EXPECT_EQ(frame.RawLine, c.Raw);
  }
  const std::vector<std::string> problems = emulator_->SequenceProblems();
  const bool flagged = !problems.empty() && problems[0].find("line not raw") != std::string::npos;
  EXPECT_EQ(flagged, !c.Raw) << ::testing::PrintToString(problems);
}

// A line left as the kernel made it echoes its input: the emulator would
// read its own reply back as a command, so it stays quiet there.
INSTANTIATE_TEST_SUITE_P(Cases, EmulatorLineSettings,
                         ::testing::Values(TLineCase{"Raw833333", 833333, true, Empty(0x52), true},
                                           TLineCase{"Raw2000000", 2000000, true, Frame(0x59, TBytes(32, 0)), true},
                                           TLineCase{"Cooked", 833333, false, Empty(0x52), false}),
                         [](const auto& info) { return info.param.Name; });

}  // namespace
