// A run steered from its control input: the commands reach the link block
// as the window's edits do, refused lines are told by their number and
// change nothing, and a worker that sends meanwhile sees every edit.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "file_test_helpers.h"
#include "frame_content.h"
#include "sent_bytes.h"
#include "frame_makers.h"
#include "link_block.h"
#include "run_control.h"
#include "template_file.h"
#include "test_dir.h"
#include "virtual_port.h"

namespace {

using namespace std::chrono_literals;

bool WaitUntil(const std::function<bool()>& pred) {
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (!pred())
    if (std::chrono::steady_clock::now() > end) return false;
    else std::this_thread::sleep_for(2ms);
  return true;
}

class RunControl : public ::testing::Test {
 protected:
  void Fill(const std::vector<TTemplateFrame>& frames) { FillMessageTable(*block, frames); }
  // A control input whose lines are text, read from a file.
  TRunControl ControlOf(const std::string& text) {
    const std::string path = (dir.Path() / ("control" + std::to_string(files++))).string();
    WriteBytes(path, text);
    std::string error;
    std::unique_ptr<TControlInput> input = TControlInput::Open(path, error);
    EXPECT_TRUE(input) << error;
    return TRunControl(*block, std::move(input), [this](const std::string& m) { told.push_back(m); });
  }

  TTestDir dir;
  std::unique_ptr<TLinkBlock> block = std::make_unique<TLinkBlock>();
  std::vector<std::string> told;
  int files = 0;
};

TEST_F(RunControl, AFrameThatDoesNotExistIsNamedWithTheTableItIsNotIn) {
  const struct {
    std::size_t frames;
    std::string error;
  } cases[] = {
      {0, "there is no frame 0: the template has no frames"},
      {1, "there is no frame 1: the template has 1 frame, 0"},
      {3, "there is no frame 3: the template has 3 frames, 0 to 2"},
  };
  for (const auto& c : cases) {
    Fill(std::vector<TTemplateFrame>(c.frames, TemplateFrame(true, 10, 0x100, {1})));
    for (const char* line : {"data {} 11", "id {} 7", "period {} 7", "enable {} 0"}) {
      std::string text = line;
      text.replace(text.find("{}"), 2, std::to_string(c.frames));
      TControlCommand command;
      ASSERT_EQ(ReadControlLine(text, command), "");
      EXPECT_EQ(ApplyControlCommand(*block, command), c.error) << text;
    }
  }
}

// On a port without FD an FD frame never goes out: a command that would
// send one is refused as Start refuses it, and nothing changes; on
// SocketCAN it is taken.
TEST_F(RunControl, AnFdFrameThatWouldGoOutOnAPortWithoutFdIsRefused) {
  const std::string refusal = " is a CAN FD frame, which an slcan adapter cannot carry";
  const struct {
    const char* line;
    bool fdFirst;    // frame 0 FD before the line
    bool enabled;    // frame 0 on before the line
    uint8_t kind;
    bool refused;
  } cases[] = {
      {"kind 0 fd", false, true, akSlcan, true},
      {"kind 0 fd+brs", false, false, akSlcan, false},  // off: it goes nowhere
      {"enable 0 1", true, false, akSlcan, true},
      {"data 0 01 02", true, true, akSlcan, true},
      {"kind 0 classic", true, true, akSlcan, false},
      {"kind 0 fd", false, true, akSocketCan, false},
      {"enable 0 1", true, false, akSocketCan, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    TTemplateFrame frame = TemplateFrame(c.enabled, 10, 0x100, {1, 2, 3});
    frame.Fd = c.fdFirst;
    Fill({frame});
    block->AdapterKind = c.kind;
    const TFrameContent before = FrameOf(block->Messages[0]);
    TControlCommand command;
    ASSERT_EQ(ReadControlLine(c.line, command), "");
    const std::string error = ApplyControlCommand(*block, command);
    if (c.refused) {
      EXPECT_EQ(error, "frame 0" + refusal + ": FD frames go out only through a SocketCAN interface with CAN FD on "
                                             "(such as can0); choose one as the port, or untick the frame");
      EXPECT_TRUE(FrameOf(block->Messages[0]) == before);
      EXPECT_EQ(block->Messages[0].Enabled.load(), c.enabled ? 1 : 0);
    } else {
      EXPECT_EQ(error, "");
    }
  }
}

TEST_F(RunControl, EachLineIsAppliedInOrderARefusedOneIsToldByItsNumberAndStopEndsTheReading) {
  Fill({TemplateFrame(true, 10, 0x100, {0xAA, 0xBB}), TemplateFrame(false, 20, 0x200, {0x01})});
  const uint32_t version = block->Messages[1].Version.load();
  TRunControl control = ControlOf(
      "# a bench script\n"
      "data 0 11 22 33\n"
      "enable 1 1\n"
      "\n"
      "data 1 1\n"
      "period 7 100\n"
      "id 1 80012345\n"
      "period 0 250\n"
      "stop\n"
      "data 0 44\n");
  EXPECT_TRUE(control.Poll());
  EXPECT_EQ(told, (std::vector<std::string>{
                      "control line 5: the data byte \"1\" is not two hexadecimal digits; nothing changed",
                      "control line 6: there is no frame 7: the template has 2 frames, 0 to 1; nothing changed"}));
  TFrameContent first = ContentOf(TemplateFrame(true, 250, 0x100, {0x11, 0x22, 0x33}));
  EXPECT_TRUE(FrameOf(block->Messages[0]) == first) << "the line after stop was applied";
  EXPECT_TRUE(FrameOf(block->Messages[1]) == ContentOf(TemplateFrame(true, 20, 0x80012345, {0x01})));
  EXPECT_EQ(block->Messages[1].Enabled.load(), 1);
  EXPECT_EQ(block->Messages[1].Version.load(), version + 2) << "one store for the id, none for refused lines";
}

TEST_F(RunControl, TheEndOfTheInputEndsNothing) {
  Fill({TemplateFrame(true, 10, 0x100, {0xAA})});
  TRunControl control = ControlOf("enable 0 0");
  EXPECT_FALSE(control.Poll());
  EXPECT_FALSE(control.Poll());
  EXPECT_TRUE(told.empty());
  EXPECT_EQ(block->Messages[0].Enabled.load(), 0);
}

// The worker sends from the virtual adapter while the control input's
// thread, the only writer of the slots, changes the frame under it.
TEST_F(RunControl, AnEditReachesTheFramesAWorkerSends) {
  Fill({TemplateFrame(true, 0, 0x100, {0xAA, 0xBB})});
  block->ExeDir = dir.DirWithSlash();
  block->Command.store(stWorkerDone);
  StartProgramWorker(*block);
  PublishRunParams(*block, {.PortName = kVirtualPortName, .CanBaud = 500000, .SamplePoint = 80, .SjwPercent = 15});
  StoreCommand(*block, cmdAlive | cmdRun);
  const uint8_t before[8] = {0xAA, 0xBB}, after[8] = {0x01, 0x02, 0x03};
  ASSERT_TRUE(WaitUntil([&] { return SentBytes(block->Messages[0]) == std::vector<uint8_t>(before, before + 8); }));

  TRunControl control = ControlOf("data 0 01 02 03\n");
  EXPECT_FALSE(control.Poll());
  const uint32_t sentBefore = block->Messages[0].SentCount.load();
  EXPECT_TRUE(WaitUntil([&] { return SentBytes(block->Messages[0]) == std::vector<uint8_t>(after, after + 8); }));
  EXPECT_GT(block->Messages[0].SentCount.load(), sentBefore);
  EXPECT_TRUE(told.empty());

  ASSERT_TRUE(RequestWorkerEnd(*block));
  ASSERT_TRUE(WaitUntil([&] { return block->Command.load() == stWorkerDone; }));
  std::this_thread::sleep_for(20ms);  // the worker frees itself right after its last store
}

}  // namespace
