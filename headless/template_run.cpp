#include "template_run.h"

#include <iterator>

#include "adapter_kinds.h"
#include "text_lines.h"

namespace {

// The first of lines 1 to 7 that did not convert: one past those that did.
int FailedSettingLine(const TTemplateContent& c) {
  int line = 1;
  for (const auto* value : {&c.CanBaud, &c.SampleIndex, &c.SjwIndex, &c.ClientHeight, &c.ClientWidth, &c.Top, &c.Left}) {
    if (!value->has_value()) break;
    ++line;
  }
  return line;
}

// The percentage a list position stands for, as the window's list would
// show it; nullopt where the window's list would be left without one.
template <std::size_t N>
std::optional<uint32_t> Pick(const int32_t (&list)[N], int32_t position) {
  if (position < 0 || position >= static_cast<int32_t>(N)) return std::nullopt;
  return static_cast<uint32_t>(list[position]);
}

template <std::size_t N>
std::string OutsideText(const std::string& path, int line, const char* what, int32_t position,
                        const int32_t (&list)[N]) {
  return TemplateLabel(path) + ", line " + std::to_string(line) + ": the " + what + " position " + std::to_string(position) +
         " is not one of 0 (" + std::to_string(list[0]) + " %) to " + std::to_string(N - 1) + " (" +
         std::to_string(list[N - 1]) + " %).";
}

}  // namespace

std::optional<TTemplateRun> ReadTemplateRun(const std::string& path, std::string& error, uint8_t adapterKind) {
  switch (KindOfPath(path)) {
    case TPathKind::Missing:
      error = TemplateLabel(path) + ": there is no such file.";
      return std::nullopt;
    case TPathKind::Folder:
      error = TemplateLabel(path) + ": this is a folder, not a template file.";
      return std::nullopt;
    case TPathKind::Readable:
      break;
  }
  std::vector<std::string> lines;
  if (!ReadLines(path, lines, error, kTemplateLimits)) {
    error = TemplateLabel(path) + ": " + error + ".";
    return std::nullopt;
  }
  const TTemplateContent content = ParseTemplateLines(std::move(lines), path);
  if (!content.Error.empty()) {
    // Frame lines name their file and line already; lines 1 to 7 do not.
    const bool settingsRead = content.Left.has_value();
    error = settingsRead ? content.Error
                         : TemplateLabel(path) + ", line " + std::to_string(FailedSettingLine(content)) + ": " + content.Error;
    return std::nullopt;
  }
  TTemplateRun run;
  const std::optional<uint32_t> samplePoint = Pick(kSamplePoints, *content.SampleIndex);
  const std::optional<uint32_t> sjw = Pick(kSjwPercents, *content.SjwIndex);
  if (const std::string refusal = KindBitRateRefusal(adapterKind, *content.CanBaud); !refusal.empty())
    error = TemplateLabel(path) + ", line 1: " + refusal + ".";
  else if (!samplePoint) error = OutsideText(path, 2, "sample-point", *content.SampleIndex, kSamplePoints);
  else if (!sjw) error = OutsideText(path, 3, "SJW", *content.SjwIndex, kSjwPercents);
  if (!error.empty()) return std::nullopt;
  run.CanBaud = static_cast<uint32_t>(*content.CanBaud);
  run.SamplePoint = *samplePoint;
  run.SjwPercent = *sjw;
  // An FD frame is never sent cut to 8 bytes: a port without FD refuses it
  // here, before the adapter is touched.
  for (const TTemplateFrame& frame : content.Frames) {
    if (!frame.Enabled || !frame.Fd) continue;
    const std::string refusal = KindFdRefusal(adapterKind, "the frame with " + FrameIdText(frame.CanId));
    if (refusal.empty()) break;
    error = TemplateLabel(path) + ", line " + std::to_string(frame.Line) + ": " + refusal + ".";
    return std::nullopt;
  }
  run.Frames = content.Frames;
  return run;
}
