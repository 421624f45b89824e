#include "run_check.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bench_figure.h"
#include "can_frame.h"
#include "frame_content.h"

namespace {

struct TSlotSeen {
  TFrameContent Frame;
  uint8_t Counter = 0;  // the value its next frame carries
  uint64_t Received = 0;
  uint64_t Misbuilt = 0;
};

bool BuiltRight(TSlotSeen& slot, const TWireFrame& wire) {
  const TFrameContent& frame = slot.Frame;
  // The frame as the worker puts it on the wire: as long as its kind allows.
  TCanFrame expected = WireFrameOf(frame);
  ApplyRules(frame.Rules, slot.Counter, expected.Data, expected.Length);
  if (frame.Rules.Counter.On) slot.Counter = NextCounterValue(frame.Rules.Counter, slot.Counter);
  return std::equal(wire.Data.begin(), wire.Data.end(), expected.Data, expected.Data + expected.Length);
}

}  // namespace

TRunCheck CheckRun(const TWorkerRun& run, std::size_t slots) {
  std::vector<TSlotSeen> seen(slots);
  for (std::size_t i = 0; i < slots; ++i) {
    seen[i].Frame = run.LoadedFrame(i);
    seen[i].Counter = seen[i].Frame.Rules.Counter.Min;
  }
  TRunCheck check;
  run.ForEachWireFrame([&](const TWireFrame& wire) {
    ++check.Frames;
    if (wire.Slot < 0 || static_cast<std::size_t>(wire.Slot) >= slots) {
      ++check.Strangers;
      return;
    }
    TSlotSeen& slot = seen[static_cast<std::size_t>(wire.Slot)];
    ++slot.Received;
    if (!BuiltRight(slot, wire)) ++check.Misbuilt;
  });
  auto add = [&](const std::string& what) { AddFault(check.Fault, what); };
  for (std::size_t i = 0; i < slots; ++i) {
    if (run.SentCount(i) == seen[i].Received) continue;
    // The first such slot in full, the rest as a number.
    if (check.MiscountedSlots++ == 0)
      add("slot " + std::to_string(i) + " counted " + std::to_string(run.SentCount(i)) + " frames but the adapter took " +
          std::to_string(seen[i].Received));
  }
  if (check.MiscountedSlots > 1) add(std::to_string(check.MiscountedSlots) + " slots miscounted in all");
  if (check.Misbuilt != 0) add(std::to_string(check.Misbuilt) + " frames not as their slot's data and rules make them");
  if (check.Strangers != 0) add(std::to_string(check.Strangers) + " frames with an identifier of no slot");
  return check;
}
