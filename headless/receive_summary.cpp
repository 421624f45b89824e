#include "receive_summary.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "can_id.h"
#include "decoded_line.h"

namespace {

std::string Millis(int64_t ns) {
  if (ns < 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(ns) / 1e6);
  return text;
}

std::string IdText(uint32_t canId) {
  char text[16];
  const bool extended = IsExtendedId(canId);
  std::snprintf(text, sizeof text, extended ? "%08X" : "%03X", canId & (extended ? 0x1FFFFFFFu : 0x7FFu));
  return text;
}

std::string Row(const TBusRow& row, const TMessageIndex* messages) {
  const uint32_t id = row.Last.Frame.CanId;
  const int64_t mean = row.Count < 2 ? -1 : (row.Last.WallNs - row.FirstNs) / static_cast<int64_t>(row.Count - 1);
  const TDbcMessage* message = messages != nullptr && row.Kind != TBusKind::Remote ? messages->Find(id) : nullptr;
  return IdText(id) + "\t" + std::string(BusKindName(row.Kind)) + "\t" + std::to_string(row.Count) + "\t" +
         Millis(mean) + "\t" + Millis(row.PeriodMinNs) + "\t" + Millis(row.PeriodMaxNs) + "\t" +
         (message != nullptr ? FieldText(message->Name) : "-");
}

std::string ErrorFramesLine(const TBusStatus& status) {
  std::string classes;
  for (int c = 0; c < kErrorClasses; ++c) {
    const uint64_t n = status.ErrorFrames[c].load(std::memory_order_relaxed);
    if (n != 0) classes += (classes.empty() ? ": " : ", ") + std::string(ErrorClassName(c)) + " " + std::to_string(n);
  }
  return classes.empty() ? "" : "error frames" + classes;
}

std::string ControllerLine(const TBusStatus& status) {
  const TControllerState state = status.State.load(std::memory_order_relaxed);
  const int32_t tx = status.TxErrors.load(std::memory_order_relaxed);
  const int32_t rx = status.RxErrors.load(std::memory_order_relaxed);
  if (state == TControllerState::Unknown && tx < 0 && rx < 0) return "";
  std::string line = "controller " + std::string(ControllerStateName(state));
  if (tx >= 0) line += ", tx errors " + std::to_string(tx);
  if (rx >= 0) line += ", rx errors " + std::to_string(rx);
  return line;
}

}  // namespace

std::string LossText(const TReceiveLosses& lost) {
  const uint64_t total = lost.Kernel + lost.Ring + lost.Port;
  if (total == 0) return "none lost";
  std::string why;
  const auto add = [&why](uint64_t count, const char* where) {
    if (count != 0) why += (why.empty() ? "" : ", ") + std::to_string(count) + where;
  };
  add(lost.Kernel, " dropped by the kernel");
  add(lost.Ring, " by this program's reader falling behind");
  add(lost.Port, " at the port (overruns, lines that were no frames)");
  return std::to_string(total) + " lost (" + why + ")";
}

std::vector<std::string> ReceiveSummary(const TBusTable& table, uint64_t frames, const TBusStatus& status,
                                        const TReceiveLosses& lost, const TMessageIndex* messages) {
  std::vector<const TBusRow*> rows;
  for (std::size_t i = 0; i < table.Size(); ++i)
    if (table.Row(i).Kind != TBusKind::Error) rows.push_back(&table.Row(i));
  const auto key = [](const TBusRow* r) {
    const uint32_t id = r->Last.Frame.CanId;
    return std::tuple(IsExtendedId(id), id & 0x1FFFFFFFu, r->Kind);
  };
  std::sort(rows.begin(), rows.end(), [&](const TBusRow* a, const TBusRow* b) { return key(a) < key(b); });
  std::vector<std::string> lines;
  lines.push_back("received " + std::to_string(rows.size()) + (rows.size() == 1 ? " identifier, " : " identifiers, ") +
                  std::to_string(frames) + (frames == 1 ? " frame, " : " frames, ") + LossText(lost));
  if (table.Dropped() != 0)
    lines.push_back("(more identifiers than the summary holds: " + std::to_string(table.Dropped()) +
                    " seen longest ago are left out)");
  if (!rows.empty()) {
    lines.push_back("id\tkind\tcount\tperiod_ms\tmin_ms\tmax_ms\tmessage");
    for (const TBusRow* row : rows) lines.push_back(Row(*row, messages));
  }
  for (const std::string& line : {ErrorFramesLine(status), ControllerLine(status)})
    if (!line.empty()) lines.push_back(line);
  return lines;
}
