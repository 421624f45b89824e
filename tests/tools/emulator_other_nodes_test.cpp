// The other nodes on the emulated slcan adapter's bus: the generator's
// frames at their periods, a recording replayed at its times, the
// adapter's time stamps and their wrap, Z, the F flags and the overrun of
// a queue nobody reads; and the options that ask for them.

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>

#include "bus_frame_makers.h"
#include "emulator_arguments.h"
#include "emulator_fixture.h"
#include "slcan_protocol.h"
#include "test_dir.h"
#include "virtual_port.h"

namespace {

constexpr uint32_t kSlcanBaud = 115200;

TBytes B(const std::string& text) { return {text.begin(), text.end()}; }

bool SameFrame(const TSlcanFrame& a, const TSlcanFrame& b) {
  return a.Id == b.Id && a.Extended == b.Extended && a.Remote == b.Remote && a.Length == b.Length &&
         (a.Remote || std::equal(a.Data.begin(), a.Data.begin() + a.Length, b.Data.begin())) && a.Stamp == b.Stamp;
}

class EmulatorOtherNodes : public TEmulatorFixture {
 protected:
  void Start(TEmulatorOptions options) {
    options.Kind = TAdapterKind::Slcan;
    StartEmulator(options, kSlcanBaud);
  }
  // Opens the channel and reads what comes for `time`, as frames; the
  // answers to the commands are left out.
  std::vector<TSlcanFrame> OpenAndRead(std::chrono::milliseconds time, const std::string& before = "") {
    EXPECT_TRUE(line_->Write(B(before + "S6\rO\r")));
    return FramesIn(Take(time));
  }
  std::string Take(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    std::string got;
    while (std::chrono::steady_clock::now() < end) {
      const TBytes piece = line_->Read(4096, std::chrono::milliseconds(20));
      got.append(piece.begin(), piece.end());
    }
    return got;
  }
  static std::vector<TSlcanFrame> FramesIn(const std::string& traffic) {
    TSlcanLineReader reader;
    reader.Append(reinterpret_cast<const uint8_t*>(traffic.data()), traffic.size());
    std::vector<TSlcanFrame> frames;
    while (std::optional<TSlcanLine> line = reader.Next()) {
      if (line->Kind == TSlcanLineKind::Received) frames.push_back(line->Frame);
      else EXPECT_EQ(line->Kind, TSlcanLineKind::Done) << SlcanPrintable(line->Bytes);
    }
    return frames;
  }
  // What the emulator says it passed on is what came, frame for frame; the
  // emulator goes on sending while the reading stops, so a few frames it
  // passed on may be on their way still.
  void ExpectRecorded(const std::vector<TSlcanFrame>& read) const {
    const std::vector<TBusFrameSent> sent = emulator_->BusFrames();
    ASSERT_GE(sent.size(), read.size());
    ASSERT_LE(sent.size() - read.size(), 8u) << "more frames passed on than a moment's sending";
    for (size_t i = 0; i < read.size(); ++i) EXPECT_TRUE(SameFrame(sent[i].Frame, read[i])) << i;
  }
};

TEST_F(EmulatorOtherNodes, TheGeneratorSendsEachFrameAtItsPeriodOnceTheChannelIsOpen) {
  TSlcanFrame remote = SlcanFrameOf(0x7FF, {});
  remote.Remote = true;
  remote.Length = 2;
  Start({.BusFrames = {{SlcanFrameOf(0x123, {0x11, 0x22}), 10}, {SlcanFrameOf(0x12345678, {0xDE, 0xAD}, true), 25}, {remote, 50}}});
  EXPECT_EQ(Take(std::chrono::milliseconds(100)), "") << "nothing while the channel is closed";
  const std::vector<TSlcanFrame> frames = OpenAndRead(std::chrono::milliseconds(500));
  ExpectRecorded(frames);
  const auto count = [&](uint32_t id) {
    return std::count_if(frames.begin(), frames.end(), [id](const TSlcanFrame& f) { return f.Id == id; });
  };
  // Due from the opening on at their periods, the first one period after
  // it: at most what half a second holds, and each in its share.
  const auto many = count(0x123);
  EXPECT_GE(many, 20);
  EXPECT_LE(many, 52);
  EXPECT_NEAR(count(0x12345678), many / 2.5, 2);
  EXPECT_NEAR(count(0x7FF), many / 5.0, 2);
  for (const TSlcanFrame& f : frames) {
    EXPECT_FALSE(f.Stamp) << "no time stamps unless asked";
    EXPECT_TRUE(f.Id != 0x7FF || (f.Remote && f.Length == 2));
    EXPECT_TRUE(f.Id != 0x12345678 || (f.Extended && f.Data[1] == 0xAD));
  }
  // The recorded moments keep the periods exactly.
  const std::vector<TBusFrameSent> sent = emulator_->BusFrames();
  std::vector<int64_t> at;
  for (const TBusFrameSent& s : sent)
    if (s.Frame.Id == 0x123) at.push_back(s.Nanos);
  for (size_t i = 1; i < at.size(); ++i) EXPECT_EQ(at[i] - at[i - 1], 10'000'000) << i;
}

TEST_F(EmulatorOtherNodes, ARecordingIsReplayedAtItsTimesAsOftenAsAsked) {
  TTestDir dir;
  const std::string path = (dir.Path() / "bus.log").string();
  std::ofstream(path) << "(1700000000.000000) can0 123#11\n"
                         "(1700000000.010000) can0 12345678#2233 R\n"
                         "(1700000000.015000) can0 456#R\n"
                         "(1700000000.030000) can0 7FF##1AABB\n"
                         "(1700000000.050000) can0 000#\n"
                         "(1700000000.060000) can1 001#01\n";
  TEmulatorCommandLine command;
  std::string error;
  ASSERT_TRUE(ParseEmulatorArguments({"--kind", "slcan", "--replay", path, "--replay-loops", "2"}, command, error))
      << error;
  const std::string notes = ::testing::PrintToString(command.Notes);
  EXPECT_NE(notes.find("3 frames of can0 to replay"), std::string::npos) << notes;
  EXPECT_NE(notes.find("left out: 1 remote frame"), std::string::npos) << notes;
  EXPECT_NE(notes.find("left out: 1 frame of other buses than can0"), std::string::npos) << notes;
  EXPECT_NE(notes.find("left out: 1 CAN FD frame, which slcan does not carry"), std::string::npos) << notes;
  Start(command.Options);
  const std::vector<TSlcanFrame> frames = OpenAndRead(std::chrono::milliseconds(400));
  ExpectRecorded(frames);
  ASSERT_EQ(frames.size(), 6u) << "two rounds of three";
  for (size_t round = 0; round < 2; ++round) {
    EXPECT_TRUE(SameFrame(frames[3 * round], SlcanFrameOf(0x123, {0x11})));
    EXPECT_TRUE(SameFrame(frames[3 * round + 1], SlcanFrameOf(0x12345678, {0x22, 0x33}, true)));
    EXPECT_TRUE(SameFrame(frames[3 * round + 2], SlcanFrameOf(0x000, {})));
  }
  // At the recording's times; the second round one mean gap (25 ms) after
  // the first's last frame.
  const std::vector<TBusFrameSent> sent = emulator_->BusFrames();
  const int64_t expected[] = {0, 10, 50, 75, 85, 125};
  for (size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(sent[i].Nanos - sent[0].Nanos, expected[i] * 1'000'000) << i;
}

TEST_F(EmulatorOtherNodes, TimeStampsCountTheAdaptersMillisecondsAndWrapAt60000) {
  Start({.BusFrames = {{SlcanFrameOf(0x123, {}), 5}}, .TimeStamps = true, .StampStartMs = 59900});
  const std::vector<TSlcanFrame> frames = OpenAndRead(std::chrono::milliseconds(400));
  ExpectRecorded(frames);
  ASSERT_GT(frames.size(), 40u);
  const std::vector<TBusFrameSent> sent = emulator_->BusFrames();
  bool wrapped = false;
  for (size_t i = 1; i < frames.size(); ++i) {
    ASSERT_TRUE(frames[i].Stamp && frames[i - 1].Stamp);
    ASSERT_LT(*frames[i].Stamp, 60000);
    wrapped |= *frames[i].Stamp < *frames[i - 1].Stamp;
    // The stamps' steps are the frames' 5 ms on the bus, across the wrap.
    EXPECT_EQ((*frames[i].Stamp + 60000 - *frames[i - 1].Stamp) % 60000, 5) << i;
  }
  EXPECT_TRUE(wrapped);
}

TEST_F(EmulatorOtherNodes, ZSwitchesTheTimeStampsWhileTheChannelIsClosed) {
  Start({.BusFrames = {{SlcanFrameOf(0x123, {}), 5}}});
  const std::vector<TSlcanFrame> stamped = OpenAndRead(std::chrono::milliseconds(100), "Z1\r");
  ASSERT_FALSE(stamped.empty());
  EXPECT_TRUE(std::all_of(stamped.begin(), stamped.end(), [](const TSlcanFrame& f) { return f.Stamp.has_value(); }));
  ASSERT_TRUE(line_->Write(B("Z0\rC\r")));
  const std::string answers = Take(std::chrono::milliseconds(100));
  EXPECT_NE(answers.find('\a'), std::string::npos) << "Z while the channel is open";
  const std::vector<TSlcanFrame> plain = OpenAndRead(std::chrono::milliseconds(100), "Z0\r");
  ASSERT_FALSE(plain.empty());
  EXPECT_TRUE(std::none_of(plain.begin(), plain.end(), [](const TSlcanFrame& f) { return f.Stamp.has_value(); }));
}

TEST_F(EmulatorOtherNodes, FTellsTheFlagsAndAnOverrunOfAQueueNobodyRead) {
  Start({.Babble = true, .StatusFlags = 0x20});
  ASSERT_TRUE(line_->Write(B("F\r")));
  EXPECT_EQ(Take(std::chrono::milliseconds(100)), "\a") << "only an open channel tells its flags";
  ASSERT_TRUE(line_->Write(B("S8\rO\r")));
  // Nobody reads: the line's buffers fill, then the adapter's queue.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_TRUE(line_->Write(B("F\r")));
  std::string traffic = Take(std::chrono::milliseconds(300));
  EXPECT_NE(traffic.find("F28\r"), std::string::npos) << "error passive, and the overrun";
  EXPECT_GT(emulator_->BusFrameCount(), 100u);
  ASSERT_TRUE(line_->Write(B("C\rF\r")));
  traffic = Take(std::chrono::milliseconds(300));
  ASSERT_FALSE(traffic.empty());
  EXPECT_EQ(traffic.back(), '\a') << "closed again";
}

TEST(EmulatorOtherNodesOptions, ReadOrAreRefusedWithTheirName) {
  struct Case {
    std::vector<std::string> Arguments;
    std::string Error;  // "" when they read
  };
  const Case cases[] = {
      {{"--bus-frame", "123#1122/10", "--bus-frame", "12345678#R/1", "--time-stamps"}, ""},
      {{"--stamp-start", "59999", "--status-flags", "A0"}, ""},
      {{"--bus-frame", "123#1122"}, "'123#1122' is not a valid value for --bus-frame"},
      {{"--bus-frame", "123#1122/0"}, "'123#1122/0' is not a valid value for --bus-frame"},
      {{"--bus-frame", "1234#11/10"}, "'1234#11/10' is not a valid value for --bus-frame"},
      {{"--bus-frame", "123##0112233/10"}, "'123##0112233/10' is not a valid value for --bus-frame"},
      {{"--stamp-start", "60000"}, "'60000' is not a valid value for --stamp-start"},
      {{"--status-flags", "100"}, "'100' is not a valid value for --status-flags"},
      {{"--replay", "/nonexistent/bus.log"}, "Recording /nonexistent/bus.log: there is no such file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Arguments));
    TEmulatorCommandLine line;
    std::string error;
    EXPECT_EQ(ParseEmulatorArguments(c.Arguments, line, error), c.Error.empty());
    EXPECT_EQ(error, c.Error);
  }
  TEmulatorCommandLine line;
  std::string error;
  ASSERT_TRUE(ParseEmulatorArguments({"--bus-frame", "12345678#R/1", "--stamp-start", "59999", "--status-flags", "A0"},
                                     line, error));
  ASSERT_EQ(line.Options.BusFrames.size(), 1u);
  EXPECT_TRUE(line.Options.BusFrames[0].Frame.Extended && line.Options.BusFrames[0].Frame.Remote);
  EXPECT_EQ(line.Options.BusFrames[0].PeriodMs, 1u);
  EXPECT_EQ(line.Options.StampStartMs, 59999);
  EXPECT_EQ(line.Options.StatusFlags, 0xA0);
}

TEST(EmulatorOtherNodesOptions, TheVirtualAdapterTakesThemAfterItsName) {
  const auto ask = AskOfVirtualAdapter("Virtual adapter --bus-frame 123#11/10 --time-stamps");
  ASSERT_TRUE(ask);
  EXPECT_EQ(ask->Error, "");
  EXPECT_EQ(ask->Options.BusFrames.size(), 1u);
  EXPECT_TRUE(ask->Options.TimeStamps);
}

}  // namespace
