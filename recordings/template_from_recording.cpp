#include "template_from_recording.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <unordered_map>

#include "identifier_history.h"
#include "new_template_settings.h"
#include "number_text.h"
#include "quoted_text.h"
#include "template_file.h"

namespace {

// 11-bit identifiers first, each kind by its number.
bool Before(uint32_t a, uint32_t b) {
  const bool aLong = (a & 0x80000000u) != 0, bLong = (b & 0x80000000u) != 0;
  return aLong != bLong ? bLong : a < b;
}

std::string Title(const std::string& path, const TRecordingTemplate& made, uint32_t bitRate) {
  const std::string name = path == "-" ? "standard input" : EscapedText(std::filesystem::path(path).filename().string());
  std::string title = "From " + name + " (" + BusText(made.Read) + "), " +
                      CountText(made.Identifiers, "identifier", "identifiers");
  if (made.BitRateAssumed) title += ", bit rate not recorded: " + std::to_string(bitRate) + " assumed";
  const std::vector<std::string> leftOut = LeftOut(made.Read);
  for (std::size_t i = 0; i < leftOut.size(); ++i) title += (i == 0 ? "; left out: " : ", ") + leftOut[i];
  return title;
}

std::string IdText(uint32_t canId) {
  char text[16];
  std::snprintf(text, sizeof text, (canId & 0x80000000u) ? "%08X" : "%03X", canId & 0x1FFFFFFFu);
  return text;
}

// "3 BLF objects of other kinds (types 65, 96)": the first few types.
std::string OtherObjectsText(const std::map<uint32_t, uint64_t>& objects) {
  constexpr std::size_t kTypesShown = 8;
  uint64_t count = 0;
  std::string types;
  std::size_t shown = 0;
  for (const auto& [type, n] : objects) {
    count += n;
    if (shown++ < kTypesShown) types += (types.empty() ? "" : ", ") + std::to_string(type);
  }
  if (objects.size() > kTypesShown) types += ", ...";
  return CountText(count, "BLF object", "BLF objects") + " of other kinds (" +
         (objects.size() == 1 ? "type " : "types ") + types + ")";
}

}  // namespace

std::vector<std::string> LeftOut(const TRecordingRead& read) {
  std::vector<std::string> out;
  if (read.Remote) out.push_back(CountText(read.Remote, "remote frame", "remote frames"));
  if (read.CanXl) out.push_back(CountText(read.CanXl, "CAN XL frame", "CAN XL frames"));
  if (read.ErrorFrames) out.push_back(CountText(read.ErrorFrames, "error frame", "error frames"));
  if (read.OtherBus) out.push_back(CountText(read.OtherBus, "frame", "frames") + " of other buses than " + EscapedText(read.Bus));
  if (read.StatusLines) out.push_back(CountText(read.StatusLines, "status or event line", "status and event lines"));
  if (!read.OtherObjects.empty()) out.push_back(OtherObjectsText(read.OtherObjects));
  if (read.Sent) out.push_back(CountText(read.Sent, "frame marked sent", "frames marked sent"));
  if (read.CutShortLine) out.push_back("the last line " + std::to_string(read.CutShortLine) + ", cut short");
  return out;
}

TRecordingTemplate TemplateFromRecording(const std::string& path, std::optional<uint32_t> givenBitRate,
                                         bool receivedOnly) {
  TRecordingTemplate made;
  std::unordered_map<uint32_t, TIdentifierHistory> histories;
  const TFrameTaker taker{
      .Take =
          [&](const TLoggedFrame& frame) -> std::string {
            auto at = histories.find(frame.CanId);
            if (at == histories.end()) {
              if (histories.size() == kMaxFrames)
                return "the identifier " + IdText(frame.CanId) + " is the " + std::to_string(kMaxFrames + 1) +
                       "th, more than the " + std::to_string(kMaxFrames) + " frames a template holds";
              at = histories.emplace(frame.CanId, TIdentifierHistory{}).first;
            }
            at->second.Add(frame);
            return "";
          },
      .LooksWhole =
          [&](const TLoggedFrame& frame) {
            const auto at = histories.find(frame.CanId);
            return at == histories.end() || at->second.LastLength() == frame.Length;
          },
      .ReceivedOnly = receivedOnly,
  };
  if (!ReadRecording(path, taker, made.Read)) {
    made.Error = made.Read.Error;
    return made;
  }
  if (histories.empty()) {
    made.Error = RecordingLabel(path) + ": it holds no " + (made.Read.Sent ? "received " : "") +
                 "CAN data frame to make a template of" +
                 (made.Read.Sent ? " (" + CountText(made.Read.Sent, "frame", "frames") + " marked sent left out)" : "") +
                 "; no template was made.";
    return made;
  }
  std::vector<uint32_t> ids;
  for (const auto& [id, history] : histories) ids.push_back(id);
  std::sort(ids.begin(), ids.end(), Before);
  std::vector<TTemplateFrame> frames;
  for (uint32_t id : ids) frames.push_back(histories.at(id).TemplateFrame(id));
  made.Identifiers = ids.size();
  const uint32_t bitRate = givenBitRate.value_or(made.Read.BitRate.value_or(kAssumedBitRate));
  made.BitRateAssumed = !givenBitRate && !made.Read.BitRate;
  std::vector<int> rowLines;
  made.Lines = NewTemplateLines(Title(path, made, bitRate), NewTemplateSettings(bitRate, frames.size()), frames, rowLines);
  return made;
}
