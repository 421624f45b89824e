#include "bus_replay.h"

#include <algorithm>

#include "number_text.h"
#include "recording_reader.h"
#include "template_from_recording.h"

std::shared_ptr<const TBusReplay> LoadBusReplay(const std::string& path, std::string& error,
                                                std::vector<std::string>& notes) {
  auto replay = std::make_shared<TBusReplay>();
  uint64_t fd = 0;
  const TFrameTaker taker{
      .Take =
          [&](const TLoggedFrame& logged) -> std::string {
            if (logged.Fd) {
              ++fd;
              return "";
            }
            TReplayFrame frame{.Micros = logged.Micros, .Frame = {}};
            frame.Frame.Extended = (logged.CanId & 0x80000000u) != 0;
            frame.Frame.Id = logged.CanId & 0x1FFFFFFFu;
            frame.Frame.Length = logged.Length;
            std::copy(logged.Data, logged.Data + logged.Length, frame.Frame.Data.begin());
            replay->push_back(frame);
            return "";
          },
      .LooksWhole = [](const TLoggedFrame&) { return true; },
      .Outcome = "nothing is replayed",
  };
  TRecordingRead read;
  if (!ReadRecording(path, taker, read)) {
    error = read.Error;
    return nullptr;
  }
  if (replay->empty()) {
    error = RecordingLabel(path) + ": it holds no classic CAN data frame to replay.";
    return nullptr;
  }
  // A recording's times only ever go forward on the bus.
  std::stable_sort(replay->begin(), replay->end(),
                   [](const TReplayFrame& a, const TReplayFrame& b) { return a.Micros < b.Micros; });
  std::vector<std::string> leftOut = LeftOut(read);
  if (fd != 0) leftOut.push_back(CountText(fd, "CAN FD frame", "CAN FD frames") + ", which slcan does not carry");
  notes.push_back(RecordingLabel(path) + ": " + CountText(replay->size(), "frame", "frames") + " of " + read.Bus +
                  " to replay");
  for (const std::string& part : leftOut) notes.push_back(RecordingLabel(path) + ": left out: " + part);
  return replay;
}
