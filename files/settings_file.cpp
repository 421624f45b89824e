#include "settings_file.h"

#include "number_text.h"
#include "text_lines.h"

namespace {

std::string LineOrEmpty(const std::vector<std::string>& lines, std::size_t index) {
  return index < lines.size() ? lines[index] : std::string();
}

bool ReadIndex(const std::string& text, std::optional<int32_t>& value, std::string& error) {
  value = ParseWholeNumber(text);
  if (!value) error = NotAnIntegerText(text);
  return value.has_value();
}

bool ReadSwitch(const std::string& text, std::optional<bool>& value, std::string& error) {
  value = ParseTruthValue(text);
  if (!value) error = NotABooleanText(text);
  return value.has_value();
}

bool ReadFormat(const std::string& text, std::optional<TLogFormat>& value, std::string& error) {
  value = ParseLogFormat(text);
  if (!value) error = "'" + text + "' is not a valid CAN log format (pellarin, candump or asc).";
  return value.has_value();
}

bool ReadDataBitRate(const std::string& text, std::optional<uint32_t>& value, std::string& error) {
  value = ParseDataBitRate(text);
  if (!value) error = NotADataBitRateText(text);
  return value.has_value();
}

bool ReadDataSamplePoint(const std::string& text, std::optional<uint32_t>& value, std::string& error) {
  value = ParseDataSamplePoint(text);
  if (!value) error = NotADataSamplePointText(text);
  return value.has_value();
}

// Lines 6 to 9, each taken only when it is there and all before it converted.
void ReadOptionalLines(const std::vector<std::string>& lines, TSettingsContent& c) {
  if (lines.size() > 5 && ReadFormat(lines[5], c.LogFormat, c.Error) && lines.size() > 6 &&
      ReadSwitch(lines[6], c.PreciseTiming, c.Error) && lines.size() > 7 &&
      ReadDataBitRate(lines[7], c.DataBitRate, c.Error) && lines.size() > 8)
    ReadDataSamplePoint(lines[8], c.DataSamplePoint, c.Error);
}

std::string Flag(bool on) { return on ? "-1" : "0"; }

}  // namespace

std::string SettingsPath(const std::string& exeDir) { return exeDir + "orvane.set"; }

TSettingsContent ParseSettingsLines(const std::vector<std::string>& lines) {
  TSettingsContent c;
  c.PortText = LineOrEmpty(lines, 0).substr(0, kMaxPortText);
  // Each line is taken only when all before it converted.
  const bool firstFive = ReadIndex(LineOrEmpty(lines, 1), c.AdapterIndex, c.Error) &&
                        ReadIndex(LineOrEmpty(lines, 2), c.TemplateIndex, c.Error) &&
                        ReadSwitch(LineOrEmpty(lines, 3), c.AdapterLog, c.Error) &&
                        ReadSwitch(LineOrEmpty(lines, 4), c.CanLog, c.Error);
  if (firstFive) ReadOptionalLines(lines, c);
  return c;
}

std::vector<std::string> SettingsLines(const TSettingsValues& values) {
  std::vector<std::string> lines = {values.PortText.substr(0, kMaxPortText), std::to_string(values.AdapterIndex),
                                    std::to_string(values.TemplateIndex), Flag(values.AdapterLog),
                                    Flag(values.CanLog)};
  const bool dataPhase = values.DataBitRate != 0 || values.DataSamplePoint != kDefaultDataSamplePoint;
  if (values.LogFormat != TLogFormat::Pellarin || values.PreciseTiming || dataPhase) {
    lines.emplace_back(LogFormatName(values.LogFormat));
    lines.push_back(Flag(values.PreciseTiming));
  }
  if (dataPhase) {
    lines.push_back(std::to_string(values.DataBitRate));
    lines.push_back(std::to_string(values.DataSamplePoint));
  }
  return lines;
}

TSettingsContent ReadSettingsFile(const std::string& exeDir) {
  const std::string path = SettingsPath(exeDir);
  if (!FileExists(path)) return {};
  std::vector<std::string> lines;
  std::string error;
  TSettingsContent content;
  if (ReadLines(path, lines, error, TLineBreaks::LfOrCrLf))
    content = ParseSettingsLines(lines);
  else
    content.Error = error;
  content.Found = true;
  return content;
}

std::string WriteSettingsFile(const std::string& exeDir, const TSettingsValues& values) {
  std::string error;
  WriteLines(SettingsPath(exeDir), SettingsLines(values), error);
  return error;
}
