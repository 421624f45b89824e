#include "template_file.h"

#include <algorithm>
#include <atomic>

#include "frame_content.h"
#include "number_text.h"
#include "quoted_text.h"
#include "text_lines.h"

namespace {

using TSettingField = std::optional<int32_t> TTemplateContent::*;
// Lines 1 to 7, in the order they are read and applied.
constexpr TSettingField kSettingFields[] = {
    &TTemplateContent::CanBaud,      &TTemplateContent::SampleIndex, &TTemplateContent::SjwIndex,
    &TTemplateContent::ClientHeight, &TTemplateContent::ClientWidth, &TTemplateContent::Top,
    &TTemplateContent::Left,
};

bool ReadSettingLines(TTemplateContent& content) {
  for (std::size_t i = 0; i < std::size(kSettingFields); ++i) {
    const std::size_t line = i + 1;
    if (line >= content.Lines.size()) {
      content.Error = IndexOutOfBoundsText(line);
      return false;
    }
    const std::optional<int32_t> value = ParseWholeNumber(content.Lines[line]);
    if (!value) {
      content.Error = NotAnIntegerText(content.Lines[line]);
      return false;
    }
    content.*kSettingFields[i] = value;
  }
  return true;
}

void ReadFrameLines(TTemplateContent& content, std::string_view fileName) {
  const auto& lines = content.Lines;
  const auto first = lines.begin() + std::min<std::size_t>(kFirstFrameLine, lines.size());
  const auto count = static_cast<std::size_t>(std::count_if(first, lines.end(), IsFrameLine));
  if (count > kMaxFrames) {
    content.Error = TemplateLabel(fileName) + ": " + std::to_string(count) + " frame lines, more than the " +
                    std::to_string(kMaxFrames) + " a message table holds; no frames were loaded.";
    return;
  }
  std::vector<TTemplateFrame> frames;
  for (std::size_t line = kFirstFrameLine; line < lines.size(); ++line) {
    if (!IsFrameLine(lines[line])) continue;
    TTemplateFrame frame;
    if (const std::string error = ReadFrameLine(lines[line], frame); !error.empty()) {
      content.Error = TemplateLabel(fileName) + ", line " + std::to_string(line) + ": " + error + "; no frames were loaded.";
      return;
    }
    frame.Line = static_cast<int>(line);
    frames.push_back(std::move(frame));
  }
  content.Frames = std::move(frames);
}

}  // namespace

std::string TemplateLabel(std::string_view fileName) { return "Template " + EscapedText(fileName, kQuotedPathMost); }

std::string TemplateFileName(int n) { return std::to_string(n) + ".ini"; }

std::string TemplatePath(const std::string& exeDir, int n) { return exeDir + "TEMPLATES/" + TemplateFileName(n); }

std::string IndexOutOfBoundsText(std::size_t index) {
  return "List index out of bounds (" + std::to_string(index) + ")";
}

TTemplateContent ParseTemplateLines(std::vector<std::string> lines, std::string_view fileName) {
  TTemplateContent content;
  content.Lines = std::move(lines);
  if (ReadSettingLines(content)) ReadFrameLines(content, fileName);
  return content;
}

TTemplateContent LoadTemplateFile(const std::string& exeDir, int n) {
  const std::string path = TemplatePath(exeDir, n);
  TTemplateContent content;
  if (!FileExists(path)) return content;
  std::vector<std::string> lines;
  std::string error;
  if (!ReadLines(path, lines, error, kTemplateLimits)) {
    content.Found = true;
    content.Error = TemplateLabel(TemplateFileName(n)) + ": " + error;
    return content;
  }
  content = ParseTemplateLines(std::move(lines), TemplateFileName(n));
  content.Found = true;
  return content;
}

TLoadedTemplate LoadedTemplateOf(int n, const TTemplateContent& content) {
  TLoadedTemplate loaded;
  if (!content.Found || !content.Error.empty()) return loaded;
  loaded.Number = n;
  for (const TTemplateFrame& frame : content.Frames) loaded.Rows.push_back({frame.Line, false, frame.Tail});
  return loaded;
}

void FillMessageTable(TLinkBlock& block, const std::vector<TTemplateFrame>& frames) {
  const std::size_t count = std::min(frames.size(), kMaxFrames);
  block.MessageCount = 0;
  for (std::size_t k = 0; k < count; ++k) {
    block.Messages[k].Enabled.store(frames[k].Enabled ? 1 : 0, std::memory_order_relaxed);
    StoreFrame(block, static_cast<int>(k), ContentOf(frames[k]));
  }
  block.MessageCount = static_cast<uint8_t>(count);
}
