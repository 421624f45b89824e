// The control lines that work with what the run hears: send asks the
// worker for frames, on sets and clears a frame's trigger (worked out and
// refused as a template's is), and wait holds the lines after it until a
// frame heard matches, or its time is up, telling which with its number.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bus_ring.h"
#include "file_test_helpers.h"
#include "frame_makers.h"
#include "link_block.h"
#include "run_control.h"
#include "template_databases.h"
#include "template_file.h"
#include "test_dir.h"
#include "trigger_makers.h"
#include "trigger_record.h"

namespace {

using namespace std::chrono_literals;

const std::string kDbc = std::string(PELLARIN_SOURCE_DIR) + "/tests/database/fixtures/powertrain.dbc";

class TriggerControl : public ::testing::Test {
 protected:
  void SetUp() override {
    frames = {TemplateFrame(true, 10, 0x300, {0, 0, 0}, {}, " message=DashRequest database=" + kDbc),
              TemplateFrame(false, 0, 0x7E8, {6, 0x41}, {}, " follow=200:0")};
    FillMessageTable(*block, frames);
  }
  TRunControl ControlOf(const std::string& text, const std::string& cannotHear = "") {
    const std::string path = (dir.Path() / "control").string();
    WriteBytes(path, text);
    std::string error;
    TRunControl control(*block, TControlInput::Open(path, error), [this](const std::string& m) { told.push_back(m); });
    control.UseSignalFrames(SignalFramesOf(frames, databases));
    control.UseTriggers({&record, &ring, "vcan0", cannotHear});
    return control;
  }
  // Polls until pred holds (or a generous bound).
  void PollUntil(TRunControl& control, const std::function<bool()>& pred) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!pred() && std::chrono::steady_clock::now() < end) {
      control.Poll();
      std::this_thread::sleep_for(2ms);
    }
  }

  TTestDir dir;
  std::unique_ptr<TLinkBlock> block = std::make_unique<TLinkBlock>();
  TTriggerRecord record;
  TBusRing ring;
  TTemplateDatabases databases{"/"};
  std::vector<TTemplateFrame> frames;
  std::vector<std::string> told;
};

TEST_F(TriggerControl, OnSetsAndClearsAFramesTriggerItsFollowingKept) {
  TRunControl control = ControlOf(
      "on 1 7DF#0201 delay=5\n"
      "on 0 EngineData.EngineSpeed>=3000\n"
      "on 0 300\n"
      "on 0 EngineData.Nothing>1\n"
      "on 1 absent=123:250\n");
  control.Poll();
  EXPECT_EQ(told, (std::vector<std::string>{
                      "control line 3: \"on=300\" matches the frame's own identifier and data: its answer, echoed back "
                      "by another node, would answer itself; nothing changed",
                      "control line 4: \"on=EngineData.Nothing>1\": the message EngineData has no signal Nothing; "
                      "nothing changed"}));
  const TTriggerSettings signal = TriggerSettingsOf(record, 0);
  EXPECT_EQ(signal.Trigger.Kind, TTriggerKind::Signal);
  EXPECT_EQ(signal.Trigger.Test.Value.Whole, 12000u);
  const TTriggerSettings absence = TriggerSettingsOf(record, 1);
  EXPECT_EQ(absence.Trigger.Kind, TTriggerKind::Absent);
  EXPECT_EQ(absence.Trigger.SilenceMs, 250u);
  EXPECT_EQ(absence.FollowCount, 1);  // from the template's follow word
  told.clear();
  TRunControl off = ControlOf("on 1 off\n");
  off.Poll();
  EXPECT_TRUE(told.empty());
  EXPECT_EQ(TriggerSettingsOf(record, 1).Trigger.Kind, TTriggerKind::None);
}

TEST_F(TriggerControl, APortThatHearsNothingRefusesTriggersButSendsOnRequest) {
  TRunControl control = ControlOf("on 1 7DF\nwait 7E8 100\nsend 1 3\nsend 5\n",
                                  "an Ostrik adapter hears nothing of the bus");
  control.Poll();
  EXPECT_EQ(told, (std::vector<std::string>{
                      "control line 1: an Ostrik adapter hears nothing of the bus; nothing changed",
                      "control line 2: an Ostrik adapter hears nothing of the bus; the lines after it go on at once",
                      "control line 4: there is no frame 5: the template has 2 frames, 0 to 1; nothing changed"}));
  EXPECT_EQ(static_cast<uint32_t>(record.Slots[1].SendAsk.load()), 3u);
}

TEST_F(TriggerControl, AWaitHoldsTheLinesAfterItUntilAFrameHeardMatches) {
  TRunControl control = ControlOf("wait 7E8#0641 5000\nenable 0 0\n");
  control.Poll();
  control.Poll();
  EXPECT_TRUE(told.empty());
  EXPECT_EQ(block->Messages[0].Enabled.load(), 1) << "a line after the wait was applied before it";
  TBusFrame own = HeardFrame(0x7E8, {0x06, 0x41});
  own.Direction = TBusDirection::Tx;  // the run's own frame is no answer
  ring.Push(own);
  ring.Push(HeardFrame(0x7E8, {0x06, 0x42}));
  TBusFrame answer = HeardFrame(0x7E8, {0x06, 0x41, 0x00});
  answer.WallNs = WallNowNs();
  ring.Push(answer);
  PollUntil(control, [&] { return !told.empty(); });
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].rfind("control line 1: heard (", 0), 0u) << told[0];
  EXPECT_NE(told[0].find(") vcan0 7E8#064100, "), std::string::npos) << told[0];
  EXPECT_NE(told[0].find(" ms after the wait began"), std::string::npos) << told[0];
  EXPECT_EQ(block->Messages[0].Enabled.load(), 0);
}

TEST_F(TriggerControl, AWaitWhoseTimeIsUpSaysSoAndTheLinesGoOn) {
  TRunControl control = ControlOf("wait GearboxInfo.Gear=D 30\nenable 0 0\nwait Nowhere.Gear=D 1\n");
  PollUntil(control, [&] { return told.size() >= 2; });
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0], "control line 1: nothing that matches GearboxInfo.Gear=D was heard within 30 ms");
  EXPECT_EQ(told[1], "control line 3: no database of the template's frames holds a message Nowhere; the lines "
                     "after it go on at once");
  EXPECT_EQ(block->Messages[0].Enabled.load(), 0);
}

}  // namespace
