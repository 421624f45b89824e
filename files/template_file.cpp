#include "template_file.h"

#include <algorithm>
#include <atomic>

#include "frame_content.h"
#include "hex_parse.h"
#include "number_text.h"
#include "text_lines.h"

namespace {

constexpr std::size_t kFrameLineCap = 39;  // characters after the 39th never matter
constexpr std::size_t kFrameLineMin = 18;

using TSettingField = std::optional<int32_t> TTemplateContent::*;
// Lines 1 to 7, in the order they are read and applied.
constexpr TSettingField kSettingFields[] = {
    &TTemplateContent::CanBaud,      &TTemplateContent::SampleIndex, &TTemplateContent::SjwIndex,
    &TTemplateContent::ClientHeight, &TTemplateContent::ClientWidth, &TTemplateContent::Top,
    &TTemplateContent::Left,
};

std::string FileLabel(std::string_view fileName) { return "Template " + std::string(fileName); }

std::string NotHexText(std::string_view fileName, std::size_t line, std::string_view what,
                       std::string_view field) {
  return FileLabel(fileName) + ", line " + std::to_string(line) + ": the " + std::string(what) + " \"" +
         std::string(field) + "\" is not a hexadecimal number; no frames were loaded.";
}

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

// One frame line; a period or identifier that is not plain hex refuses it,
// since a frame with an unrelated period or identifier must never be sent.
bool ReadFrame(std::string_view text, std::size_t line, std::string_view fileName, TTemplateFrame& frame,
               std::string& error) {
  text = text.substr(0, kFrameLineCap);
  const std::string_view period = text.substr(2, 4);
  const std::string_view id = text.substr(7, 8);
  if (!IsHexDigits(period)) {
    error = NotHexText(fileName, line, "period", period);
    return false;
  }
  if (!IsHexDigits(id)) {
    error = NotHexText(fileName, line, "identifier", id);
    return false;
  }
  frame.Enabled = text[0] == '1';
  frame.Period = ParseHex8(period);
  frame.CanId = ParseHex8(id);
  frame.Length = ParseHexBytes(text.substr(16), frame.Data);
  frame.Line = static_cast<int>(line);
  return true;
}

void ReadFrameLines(TTemplateContent& content, std::string_view fileName) {
  const auto& lines = content.Lines;
  const auto first = lines.begin() + std::min<std::size_t>(kFirstFrameLine, lines.size());
  const auto count = static_cast<std::size_t>(std::count_if(first, lines.end(), IsFrameLine));
  if (count > kMaxFrames) {
    content.Error = FileLabel(fileName) + ": " + std::to_string(count) + " frame lines, more than the " +
                    std::to_string(kMaxFrames) + " a message table holds; no frames were loaded.";
    return;
  }
  std::vector<TTemplateFrame> frames;
  for (std::size_t line = kFirstFrameLine; line < lines.size(); ++line) {
    if (!IsFrameLine(lines[line])) continue;
    TTemplateFrame frame;
    if (!ReadFrame(lines[line], line, fileName, frame, content.Error)) return;
    frames.push_back(frame);
  }
  content.Frames = std::move(frames);
}

}  // namespace

std::string TemplateFileName(int n) { return std::to_string(n) + ".ini"; }

std::string TemplatePath(const std::string& exeDir, int n) { return exeDir + "TEMPLATES/" + TemplateFileName(n); }

bool IsFrameLine(std::string_view line) { return line.size() >= kFrameLineMin; }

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
  if (!ReadLines(path, lines, error)) {
    content.Found = true;
    content.Error = FileLabel(TemplateFileName(n)) + ": " + error;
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
  for (const TTemplateFrame& frame : content.Frames) loaded.FrameLines.push_back(frame.Line);
  return loaded;
}

void FillMessageTable(TLinkBlock& block, const std::vector<TTemplateFrame>& frames) {
  const std::size_t count = std::min(frames.size(), kMaxFrames);
  block.MessageCount = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const TTemplateFrame& frame = frames[k];
    TFrameContent content;
    content.CanId = frame.CanId;
    content.Period = frame.Period;
    std::copy(std::begin(frame.Data), std::end(frame.Data), content.Data);
    content.Length = frame.Length;
    block.Messages[k].Enabled.store(frame.Enabled ? 1 : 0, std::memory_order_relaxed);
    StoreFrame(block, static_cast<int>(k), content);
  }
  block.MessageCount = static_cast<uint8_t>(count);
}

std::vector<TFrameFlag> FrameFlags(const TLinkBlock& block, const std::vector<int>& frameLines) {
  std::vector<TFrameFlag> flags;
  const std::size_t count = std::min<std::size_t>(block.MessageCount, frameLines.size());
  for (std::size_t k = 0; k < count; ++k)
    flags.push_back({frameLines[k], block.Messages[k].Enabled.load(std::memory_order_relaxed) != 0});
  return flags;
}

std::string UpdateTemplateLines(std::vector<std::string>& lines, const TTemplateSettings& values,
                                const std::vector<TFrameFlag>& flags) {
  if (lines.size() < kFirstFrameLine) return IndexOutOfBoundsText(std::max<std::size_t>(lines.size(), 1));
  const int32_t numbers[] = {values.CanBaud,     values.SampleIndex, values.SjwIndex, values.ClientHeight,
                             values.ClientWidth, values.Top,         values.Left};
  for (std::size_t i = 0; i < std::size(numbers); ++i) lines[i + 1] = std::to_string(numbers[i]);
  for (const TFrameFlag& flag : flags) {
    // A line that is no longer a frame line (the file was edited meanwhile)
    // keeps its text.
    if (flag.Line < kFirstFrameLine || static_cast<std::size_t>(flag.Line) >= lines.size()) continue;
    std::string& line = lines[static_cast<std::size_t>(flag.Line)];
    if (IsFrameLine(line)) line[0] = flag.Enabled ? '1' : '0';
  }
  return "";
}

std::string SaveTemplateFile(const std::string& exeDir, const TLoadedTemplate& loaded,
                             const TTemplateSettings& values, const TLinkBlock& block) {
  if (loaded.Number < 0) return "";
  const std::string path = TemplatePath(exeDir, loaded.Number);
  if (!FileExists(path)) return "";
  const std::string label = FileLabel(TemplateFileName(loaded.Number)) + ": ";
  std::vector<std::string> lines;
  std::string error;
  if (!ReadLines(path, lines, error)) return label + error;
  error = UpdateTemplateLines(lines, values, FrameFlags(block, loaded.FrameLines));
  if (!error.empty()) return error;
  if (!WriteLines(path, lines, error)) return label + error;
  return "";
}
