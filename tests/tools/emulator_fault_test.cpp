/*
 * Drives an emulated serial adapter through its fault modes and checks what reaches the program's
 * end of the line. The tests start the emulator with the options under test, write command frames
 * to the port and compare the replies with the echo, which is the command's own bytes. Modes that
 * fit a table of expectations are parameterized, while delays, babble and hang-ups have tests of
 * their own. The emulator's recording serves as a second witness: a command must be recorded even
 * when nothing answers it.
 */
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "adapter_frames.h"
#include "emulator_fixture.h"

namespace {

// Which commands of a run get their echo.
struct TAnswerCase {
  // Becomes the suffix of the test's name, so it must be unique in the suite and hold only
  // letters, digits and underscores.
  const char* Name;
  TEmulatorOptions Options;
  std::vector<TBytes> Commands;
  // Runs parallel to Commands and is read with the same index, so both need the same length.
  std::vector<bool> Echoed;
};

// googletest finds this by argument lookup and names the case in its messages; otherwise it would
// dump the struct's raw bytes.
void PrintTo(const TAnswerCase& c, std::ostream* out) { *out << c.Name; }

class EmulatorAnswers : public TEmulatorFixture, public ::testing::WithParamInterface<TAnswerCase> {};

TEST_P(EmulatorAnswers, EchoesExactlyTheCommandsTheModeAnswers) {
  const TAnswerCase& c = GetParam();
  StartEmulator(c.Options);
  for (size_t i = 0; i < c.Commands.size(); ++i) {
    ASSERT_TRUE(line_->Write(c.Commands[i]));
    // Even with no echo expected this listens until the line has been quiet for kQuiet, so an
    // unwanted answer is caught at its own command and not taken for the next one's.
    const std::vector<TBytes> replies = Replies(c.Echoed[i] ? 1 : 0);
    EXPECT_EQ(replies, c.Echoed[i] ? std::vector<TBytes>{c.Commands[i]} : std::vector<TBytes>{}) << "command " << i;
  }
  EXPECT_EQ(emulator_->Frames().size(), c.Commands.size()) << "unanswered commands are recorded too";
}

const std::vector<TBytes> kFourCommands = {Empty(0x52), BitTiming(), Frame(0x53, Filter({}, 8)), Empty(0x52)};

// The count starts at the first command, which is echoed: with every third, indexes 0 and 3 of
// four get an answer. NeverEcho53And60 has its own list because the shared one holds no 60h frame.
INSTANTIATE_TEST_SUITE_P(
    Modes, EmulatorAnswers,
    ::testing::Values(TAnswerCase{"Default", {}, kFourCommands, {true, true, true, true}},
                      TAnswerCase{"Silent", {.Silent = true}, kFourCommands, {false, false, false, false}},
                      TAnswerCase{"NeverEcho53And60",
                                  {.NeverEcho = {0x53, 0x60}},
                                  {Empty(0x52), Frame(0x53, Filter({}, 8)), CanFrame(), BitTiming()},
                                  {true, false, false, true}},
                      TAnswerCase{"EveryOther", {.EchoEveryNth = 2}, kFourCommands, {true, false, true, false}},
                      TAnswerCase{"EveryThird", {.EchoEveryNth = 3}, kFourCommands, {true, false, false, true}}),
    [](const auto& info) { return info.param.Name; });

// What comes before each echo.
enum class TReply { Foreign, Zero, Echo };

struct TLeadCase {
  const char* Name;
  int Foreign;
  bool Zero;
  // The full expected order for one command, echo included; its size is also the number of frames
  // waited for.
  std::vector<TReply> Replies;
};

void PrintTo(const TLeadCase& c, std::ostream* out) { *out << c.Name; }

class EmulatorLeadingReplies : public TEmulatorFixture, public ::testing::WithParamInterface<TLeadCase> {};

TEST_P(EmulatorLeadingReplies, PrecedeEveryEchoInOrder) {
  const TLeadCase& c = GetParam();
  StartEmulator({.ForeignRepliesFirst = c.Foreign, .ZeroCodeReply = c.Zero});
  // Two commands with different codes show that the leading replies come before each echo and not
  // just once after the start.
  for (const TBytes& command : {Empty(0x52), Frame(0x53, Filter({}, 8))}) {
    ASSERT_TRUE(line_->Write(command));
    const std::vector<TBytes> replies = Replies(c.Replies.size());
    ASSERT_EQ(replies.size(), c.Replies.size());
    for (size_t i = 0; i < replies.size(); ++i) {
      ASSERT_GE(replies[i].size(), 2u);
      // A frame is a code byte, a length byte and the body, so 52 00 is whole at 2 bytes.
      EXPECT_EQ(replies[i].size(), size_t{2} + replies[i][1]) << "reply " << i << " is a whole frame";
      switch (c.Replies[i]) {
        case TReply::Foreign:
          // A foreign reply must carry neither the command's code nor zero, or it could pass for
          // the echo or for the zero-code reply.
          EXPECT_NE(replies[i][0], command[0]);
          EXPECT_NE(replies[i][0], 0);
          break;
        case TReply::Zero:
          EXPECT_EQ(replies[i][0], 0);
          break;
        case TReply::Echo:
          EXPECT_EQ(replies[i], command);
          break;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, EmulatorLeadingReplies,
    ::testing::Values(
        TLeadCase{"ThreeForeign", 3, false, {TReply::Foreign, TReply::Foreign, TReply::Foreign, TReply::Echo}},
        TLeadCase{"ZeroCode", 0, true, {TReply::Zero, TReply::Echo}},
        TLeadCase{"ForeignThenZero", 2, true, {TReply::Foreign, TReply::Foreign, TReply::Zero, TReply::Echo}}),
    [](const auto& info) { return info.param.Name; });

class EmulatorFaults : public TEmulatorFixture {};

TEST_F(EmulatorFaults, SlowEchoComesNoSoonerThanTheDelay) {
  StartEmulator({.EchoDelayMs = 300});
  // Taken before the write, so the measured time can only be longer than the emulator's delay and
  // the lower bound holds on a busy machine.
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_TRUE(line_->Write(Empty(0x52)));
  EXPECT_EQ(line_->Read(2, kGenerous), Empty(0x52));
  EXPECT_GE(std::chrono::steady_clock::now() - sent, 300ms);
}

TEST_F(EmulatorFaults, SetUpDelayHoldsSetUpCommandsButNotCanFrames) {
  StartEmulator({.SetUpDelayMs = 300});
  auto sent = std::chrono::steady_clock::now();
  ASSERT_TRUE(line_->Write(Empty(0x52)));
  EXPECT_EQ(line_->Read(2, kGenerous), Empty(0x52));
  EXPECT_GE(std::chrono::steady_clock::now() - sent, 300ms);
  sent = std::chrono::steady_clock::now();
  ASSERT_TRUE(line_->Write(CanFrame()));
  EXPECT_EQ(line_->Read(CanFrame().size(), kGenerous), CanFrame());
  EXPECT_LT(std::chrono::steady_clock::now() - sent, 300ms);
}

TEST_F(EmulatorFaults, BabbleSendsBytesUnasked) {
  StartEmulator({.Babble = true, .Seed = 7});
  // Nothing has been written, so any byte that arrives is babble.
  EXPECT_FALSE(line_->Read(1, kGenerous).empty());
}

TEST_F(EmulatorFaults, BabbleLeavesTheCommandsRecordedWhole) {
  StartEmulator({.Babble = true, .Seed = 7});
  const std::vector<TBytes> commands = OstrikBringUp();
  for (const TBytes& command : commands) {
    ASSERT_TRUE(line_->Write(command));
    // The result is dropped because echo and babble arrive mixed; this test judges only the
    // recording.
    line_->Read(64, 30ms);  // whatever is on the line
  }
  // No echo was matched above, so this wait is what ensures that there are enough frames for the
  // indexing below.
  ASSERT_TRUE(emulator_->WaitForFrames(commands.size(), kGenerous));
  const std::vector<TRecordedFrame> frames = emulator_->Frames();
  for (size_t i = 0; i < commands.size(); ++i) EXPECT_EQ(frames[i].Bytes, commands[i]);
}

// After a hang-up the program's port is dead: reads end at once without a
// byte, writes fail, and the device node is gone.
void ExpectDeviceGone(const TSlaveLine& line, const std::string& path) {
  // poll reports a hang-up even though only POLLIN is asked for, so this returns 1 once the line
  // is dead and gives the emulator time to get there.
  pollfd fd{line.Fd(), POLLIN, 0};
  ASSERT_EQ(poll(&fd, 1, static_cast<int>(kGenerous.count())), 1) << "a read would not return";
  uint8_t byte = 0;
  EXPECT_LE(read(line.Fd(), &byte, 1), 0);
  EXPECT_EQ(write(line.Fd(), &byte, 1), -1);
  EXPECT_EQ(errno, EIO);
  struct stat info {};
  EXPECT_NE(stat(path.c_str(), &info), 0);
}

TEST_F(EmulatorFaults, HangUpAfterFramesLeavesTheLastOneUnanswered) {
  StartEmulator({.HangUpAfterFrames = 2});
  ASSERT_TRUE(line_->Write(Empty(0x52)));
  EXPECT_EQ(line_->Read(2, kGenerous), Empty(0x52));
  ASSERT_TRUE(line_->Write(BitTiming()));
  // Waits for the hang-up, so the checks after it need no wait of their own.
  ExpectDeviceGone(*line_, emulator_->SlavePath());
  EXPECT_TRUE(emulator_->HungUp());
  EXPECT_EQ(emulator_->Frames().size(), 2u);
}

TEST_F(EmulatorFaults, HangUpOnRequestKillsTheLine) {
  StartEmulator({});
  ASSERT_TRUE(line_->Write(Empty(0x52)));
  EXPECT_EQ(line_->Read(2, kGenerous), Empty(0x52));
  emulator_->HangUp();
  EXPECT_TRUE(emulator_->HungUp());
  ExpectDeviceGone(*line_, emulator_->SlavePath());
  EXPECT_EQ(emulator_->Frames().size(), 1u) << "the recording outlives the line";
}

}  // namespace
