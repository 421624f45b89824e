// The emulator as an slcan adapter: its answers in each reply style, the
// refusals of the fault modes, the bus's frames it passes on, and the
// check of what a program sends it.

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "emulator_fixture.h"
#include "sequence_check.h"
#include "slcan_protocol.h"
#include "virtual_port.h"

namespace {

// The speed the port is opened at, and the one the check expects of every recorded slcan line.
constexpr uint32_t kSlcanBaud = 115200;

// Copies the characters without a terminating zero, so "O\r" becomes two bytes.
TBytes B(const std::string& text) { return {text.begin(), text.end()}; }

class EmulatorSlcan : public TEmulatorFixture {
 protected:
  // Sets the kind on its own copy, so the cases can leave it out.
  void Start(TEmulatorOptions options) {
    options.Kind = TAdapterKind::Slcan;
    StartEmulator(options, kSlcanBaud);
  }
  // Everything that comes until the line stays quiet, for `most` at most
  // (a busy bus is never quiet).
  std::string Drain(std::chrono::milliseconds quiet = kQuiet, std::chrono::milliseconds most = kGenerous) {
    // The deadline is looked at between reads, and one read can last up to quiet, so the whole
    // call may overrun most by about that much.
    const auto end = std::chrono::steady_clock::now() + most;
    std::string got;
    for (TBytes piece; std::chrono::steady_clock::now() < end && !(piece = line_->Read(1, quiet)).empty();)
      got.append(piece.begin(), piece.end());
    return got;
  }
  // Everything that comes within `time`.
  std::string ReadFor(std::chrono::milliseconds time) { return Drain(time, time); }
  // The answer to one command: `expected` bytes, then anything more.
  std::string Ask(const std::string& command, size_t expected) {
    // EXPECT and not ASSERT, since ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(line_->Write(B(command)));
    // The expected bytes get the long wait and the drain after them only the short one, so a slow
    // answer is not missed and a surplus byte still shows up in the result.
    const TBytes first = line_->Read(expected, kGenerous);
    return std::string(first.begin(), first.end()) + Drain();
  }
};

struct TStyleCase {
  const char* Name;
  TEmulatorOptions Options;
  // Sent in order over one connection, so an answer can depend on the commands before it.
  std::vector<std::pair<std::string, std::string>> Exchanges;  // command, answer
};

void PrintTo(const TStyleCase& c, std::ostream* out) { *out << c.Name; }

class EmulatorSlcanAnswers : public EmulatorSlcan, public ::testing::WithParamInterface<TStyleCase> {};

TEST_P(EmulatorSlcanAnswers, AnswerAsTheFirmwaresDo) {
  const TStyleCase& c = GetParam();
  Start(c.Options);
  for (const auto& [command, answer] : c.Exchanges)
    EXPECT_EQ(SlcanPrintable(Ask(command, answer.size())), SlcanPrintable(answer)) << SlcanPrintable(command);
  // Counts refused and unanswered commands too, so the recording does not depend on the reply
  // style.
  EXPECT_EQ(emulator_->Frames().size(), c.Exchanges.size()) << "every command line is recorded";
}

// A run's commands, and some that an adapter refuses.
std::vector<std::pair<std::string, std::string>> Run(const std::string& frameAnswer, const std::string& extAnswer,
                                                      const std::string& cr = "\r", const std::string& bel = "\a") {
  // Follows the channel's state. While it is closed, C and a frame are refused, and so is S9,
  // whose code is out of range; S6 is taken and O opens. While it is open, S5 and a second O are
  // refused, the three frames are taken, and t12G0 fails on its G and X as an unknown command.
  // After C a frame is refused again.
  return {{"C\r", bel},           {"V\r", "V1013\r"},   {"S9\r", bel},        {"S6\r", cr},
          {"t1230\r", bel},       {"O\r", cr},          {"S5\r", bel},        {"O\r", bel},
          {"t1231AA\r", frameAnswer}, {"T000001232BBCC\r", extAnswer}, {"r1230\r", frameAnswer},
          {"t12G0\r", bel},       {"X\r", bel},         {"C\r", cr},
          {"t1230\r", bel}};
}

// In BelToO the frame is refused although only O is listed, because the refused O left the channel
// closed. In BelEverySecondFrame only frames count: O gets its plain answer, then frames 1 and 3
// are taken and frames 2 and 4 refused. The taken ones are answered z for a t line and Z for a T
// line.
INSTANTIATE_TEST_SUITE_P(
    Styles, EmulatorSlcanAnswers,
    ::testing::Values(
        TStyleCase{"Queued", {}, Run("z\r", "Z\r")},
        TStyleCase{"Done", {.Replies = TSlcanStyle::Done}, Run("\r", "\r")},
        // Only the version; the channel still opens and closes.
        TStyleCase{"None", {.Replies = TSlcanStyle::None}, Run("", "", "", "")},
        TStyleCase{"BelToO",
                   {.BelTo = {'O'}},
                   {{"S6\r", "\r"}, {"O\r", "\a"}, {"t1230\r", "\a"}}},
        TStyleCase{"BelEverySecondFrame",
                   {.BelEveryNth = 2},
                   {{"O\r", "\r"}, {"t1230\r", "z\r"}, {"t1230\r", "\a"}, {"T000000010\r", "Z\r"}, {"t1230\r", "\a"}}},
        TStyleCase{"Silent", {.Silent = true}, {{"V\r", ""}, {"O\r", ""}, {"t1230\r", ""}}}),
    [](const auto& info) { return info.param.Name; });

TEST_F(EmulatorSlcan, AnOpenChannelPassesOnABusAtFullLoad) {
  Start({.Babble = true, .TimeStamps = true});
  EXPECT_EQ(Drain(), "") << "nothing from the bus while the channel is closed";
  ASSERT_EQ(Ask("S8\r", 1), "\r");
  ASSERT_TRUE(line_->Write(B("O\r")));
  const std::string traffic = ReadFor(std::chrono::milliseconds(200));
  // Enough lines to be a busy bus, and all of them frame lines.
  TSlcanLineReader reader;
  reader.Append(reinterpret_cast<const uint8_t*>(traffic.data()), traffic.size());
  size_t frames = 0, extended = 0, remote = 0, stamped = 0, answers = 0;
  while (std::optional<TSlcanLine> line = reader.Next()) {
    if (line->Kind == TSlcanLineKind::Done) {
      ++answers;  // O's
      continue;
    }
    ASSERT_EQ(line->Kind, TSlcanLineKind::Received) << SlcanPrintable(line->Bytes);
    const std::optional<TSlcanFrame> frame = line->Frame;
    ++frames;
    extended += frame->Extended;
    remote += frame->Remote;
    stamped += frame->Stamp.has_value();
  }
  EXPECT_EQ(answers, 1u);
  EXPECT_GT(frames, 100u);
  EXPECT_GT(extended, 0u);
  EXPECT_GT(remote, 0u);
  EXPECT_EQ(stamped, frames) << "each frame stamped, as after Z1";
  // Closed again, the bus stays out: once what was under way when C came
  // has been read (on a busy machine that takes longer than any fixed
  // time), the line stays quiet.
  ASSERT_TRUE(line_->Write(B("C\r")));
  Drain(std::chrono::milliseconds(200), kGenerous);
  EXPECT_EQ(Drain(), "");
}

TEST_F(EmulatorSlcan, UnderTheLineModelTheBusTakesNoMoreThanTheLineCarries) {
  Start({.LineModel = true, .Babble = true});
  ASSERT_EQ(Ask("S8\r", 1), "\r");
  ASSERT_TRUE(line_->Write(B("O\r")));
  const auto start = std::chrono::steady_clock::now();
  const std::string traffic = ReadFor(std::chrono::milliseconds(500));
  // Uses the time really spent, as ReadFor may overrun. For 0.5 s the limit is 0.5 * 115200 / 10 *
  // 1.2 + 300 = 7212 bytes.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // 10 bits a byte, with room for one burst beyond the line's rate.
  EXPECT_LE(static_cast<double>(traffic.size()), seconds * kSlcanBaud / 10 * 1.2 + 300) << traffic.size();
  // A silent bus would meet the upper limit as well, so some traffic is required.
  EXPECT_GT(traffic.size(), 100u);
}

TEST_F(EmulatorSlcan, TheAnswerToAFrameComesBetweenTheBussLines) {
  Start({.Babble = true});
  ASSERT_TRUE(line_->Write(B("O\r")));
  // Sent without waiting for O's answer, so both answers have to find their place in the running
  // traffic. The emulator opens without an S before it; only the sequence check objects to that.
  ASSERT_TRUE(line_->Write(B("t1230\r")));
  const std::string traffic = ReadFor(std::chrono::milliseconds(300));
  TSlcanLineReader reader;
  reader.Append(reinterpret_cast<const uint8_t*>(traffic.data()), traffic.size());
  size_t queued = 0, done = 0;
  while (std::optional<TSlcanLine> line = reader.Next()) {
    // An answer put into the middle of a bus line would spoil that line, so none may come out as
    // plain text.
    ASSERT_NE(line->Kind, TSlcanLineKind::Text) << SlcanPrintable(line->Bytes);
    queued += line->Kind == TSlcanLineKind::Queued;
    done += line->Kind == TSlcanLineKind::Done;
  }
  EXPECT_EQ(done, 1u) << "O's answer";
  EXPECT_EQ(queued, 1u) << "the frame's";
}

// --- The check of a program's lines.

TRecordedFrame Line(const std::string& text, uint32_t baud = kSlcanBaud, bool raw = true) {
  // The defaults describe a correct line, so a case names the speed or the raw flag only where
  // that is the mistake.
  return {0, baud, raw, B(text)};
}

struct TCheckCase {
  const char* Name;
  std::vector<TRecordedFrame> Lines;
  std::vector<std::string> Problems;  // a piece of each problem's text, in order
};

void PrintTo(const TCheckCase& c, std::ostream* out) { *out << c.Name; }

class EmulatorSlcanCheck : public ::testing::TestWithParam<TCheckCase> {};

TEST_P(EmulatorSlcanCheck, FlagsWhatThisProgramMustNotSend) {
  const TCheckCase& c = GetParam();
  const std::vector<std::string> problems = CheckSequence(TAdapterKind::Slcan, c.Lines);
  // A case with no expected problems passes only if the check returns none, and the loop below can
  // then index both lists.
  ASSERT_EQ(problems.size(), c.Problems.size()) << ::testing::PrintToString(problems);
  for (size_t i = 0; i < problems.size(); ++i) EXPECT_NE(problems[i].find(c.Problems[i]), std::string::npos) << problems[i];
}

// The cases insert by index into this run: the channel is open from after O at 3 until C at 6. The
// T line carries the highest 29-bit identifier and no data.
const std::vector<TRecordedFrame> kRun = {Line("C\r"),          Line("V\r"),  Line("S6\r"), Line("O\r"),
                                          Line("t1233AABBCC\r"), Line("T1FFFFFFF0\r"), Line("C\r")};

// Puts the line before index at in a copy of kRun; at may be 0 to 7, and 7 appends after the
// closing C.
std::vector<TRecordedFrame> RunWith(size_t at, const TRecordedFrame& line) {
  std::vector<TRecordedFrame> lines = kRun;
  lines.insert(lines.begin() + static_cast<long>(at), line);
  return lines;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EmulatorSlcanCheck,
    ::testing::Values(
        TCheckCase{"ARun", kRun, {}},
        TCheckCase{"LowerCaseDigits", RunWith(5, Line("t1ab1cd\r")), {"lower-case hex digits"}},
        TCheckCase{"AFrameBeforeO", RunWith(3, Line("t1230\r")), {"a frame while the channel is closed"}},
        TCheckCase{"AFrameAfterC", RunWith(7, Line("t1230\r")), {"a frame while the channel is closed"}},
        TCheckCase{"SWhileOpen", RunWith(5, Line("S6\r")), {"S while the channel is open"}},
        TCheckCase{"OWithoutS", {Line("C\r"), Line("O\r")}, {"O before any S"}},
        TCheckCase{"ABadSCode", RunWith(2, Line("S9\r")), {"no S code 0 to 8"}},
        TCheckCase{"ATimeStamp", RunWith(5, Line("t12311A2B3C\r")), {"a time stamp on a frame sent"}},
        TCheckCase{"NotAFrame", RunWith(5, Line("t1239\r")), {"not a frame line"}},
        TCheckCase{"AnotherCommand", RunWith(1, Line("N\r")), {"a command this program never sends"}},
        TCheckCase{"StatusFlagsWhileOpen", RunWith(4, Line("F\r")), {}},
        TCheckCase{"StatusFlagsWhileClosed", RunWith(1, Line("F\r")), {"F while the channel is closed"}},
        TCheckCase{"NoCr", RunWith(1, Line(std::string(256, 'x'))), {"no CR at its end"}},
        TCheckCase{"WrongBaud", RunWith(1, Line("V\r", 9600)), {"at 9600 baud, expected 115200"}},
        TCheckCase{"NotRaw", RunWith(1, Line("V\r", kSlcanBaud, false)), {"line not raw"}}),
    [](const auto& info) { return info.param.Name; });

// --- The virtual adapter's options in its port name.

TEST(VirtualAdapterName, OptionsAfterTheNameAskTheEmulatorForThem) {
  EXPECT_FALSE(AskOfVirtualAdapter("/dev/ttyACM0"));
  // The name must end there or be followed by options; a longer word that merely starts with it is
  // another port.
  EXPECT_FALSE(AskOfVirtualAdapter("Virtual adapterX"));
  const auto plain = AskOfVirtualAdapter("Virtual adapter");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->Error, "");
  EXPECT_EQ(plain->Options.Replies, TSlcanStyle::Queued);
  const auto none = AskOfVirtualAdapter("Virtual adapter --replies none --bel-to O");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->Error, "");
  EXPECT_EQ(none->Options.Replies, TSlcanStyle::None);
  EXPECT_EQ(none->Options.BelTo, std::set<char>{'O'});
  // A bad option still gives a result, with its Error set, so the caller can tell a mistyped
  // virtual adapter from an ordinary port, which gives none.
  EXPECT_NE(AskOfVirtualAdapter("Virtual adapter --replies sometimes")->Error, "");
  // The program accepts --record on its command line, but in a port name it is refused.
  EXPECT_NE(AskOfVirtualAdapter("Virtual adapter --record /tmp/x")->Error, "");
}

}  // namespace
