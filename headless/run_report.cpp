#include "run_report.h"

#include <cstdio>

#include "bus_load_text.h"

std::string StampedLine(double seconds, const std::string& text) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%.3f ", seconds);
  return stamp + text;
}

std::string ProgressText(uint64_t sent, uint64_t perSecond) {
  return "sent " + std::to_string(sent) + " frames, " + std::to_string(perSecond) + " frames/s";
}

std::string LoadProgressText(double measured, const TPlannedLoad& planned) {
  return ", bus load " + LoadPercent(measured) + " (planned " + LoadPercent(planned.ExactPercent) + ")";
}

std::string FrameTable(const std::vector<TTemplateFrame>& frames, const std::vector<uint32_t>& sent) {
  std::string table = "frame\tid\tperiod_ms\tenabled\tsent\n";
  for (std::size_t i = 0; i < frames.size(); ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "%08X", static_cast<unsigned>(frames[i].CanId));
    table += std::to_string(i) + "\t" + id + "\t" + std::to_string(frames[i].Period) + "\t" +
             (frames[i].Enabled ? "1" : "0") + "\t" + std::to_string(i < sent.size() ? sent[i] : 0) + "\n";
  }
  return table;
}
