#include "settings_file.h"

#include "number_text.h"
#include "quoted_text.h"
#include "text_lines.h"

namespace {

std::string LineOrEmpty(const std::vector<std::string>& lines, std::size_t index) {
  return index < lines.size() ? lines[index] : std::string();
}

std::string NotALogFormatText(const std::string& text) {
  return "'" + EscapedText(text) + "' is not a valid CAN log format (" + LogFormatNames() + ").";
}

// One line's value, or the error that names the text when it does not
// convert.
template <typename T, typename Parse, typename Refusal>
bool ReadValue(const std::string& text, std::optional<T>& value, Parse parse, Refusal refusal, std::string& error) {
  value = parse(text);
  if (!value) error = refusal(text);
  return value.has_value();
}

bool ReadIndex(const std::string& text, std::optional<int32_t>& value, std::string& error) {
  return ReadValue(text, value, ParseWholeNumber, NotAnIntegerText, error);
}

bool ReadSwitch(const std::string& text, std::optional<bool>& value, std::string& error) {
  return ReadValue(text, value, ParseTruthValue, NotABooleanText, error);
}

// Lines 6 to 10, each taken only when it is there and all before it converted.
void ReadOptionalLines(const std::vector<std::string>& lines, TSettingsContent& c) {
  if (lines.size() > 5 && ReadValue(lines[5], c.LogFormat, ParseLogFormat, NotALogFormatText, c.Error) &&
      lines.size() > 6 && ReadSwitch(lines[6], c.PreciseTiming, c.Error) && lines.size() > 7 &&
      ReadValue(lines[7], c.DataBitRate, ParseDataBitRate, NotADataBitRateText, c.Error) && lines.size() > 8 &&
      ReadValue(lines[8], c.DataSamplePoint, ParseDataSamplePoint, NotADataSamplePointText, c.Error) &&
      lines.size() > 9)
    ReadSwitch(lines[9], c.Receive, c.Error);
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
  // Each line keeps its place: one written brings those before it.
  const bool toTen = !values.Receive;
  const bool toNine = values.DataBitRate != 0 || values.DataSamplePoint != kDefaultDataSamplePoint || toTen;
  if (values.LogFormat != TLogFormat::Pellarin || values.PreciseTiming || toNine) {
    lines.emplace_back(LogFormatName(values.LogFormat));
    lines.push_back(Flag(values.PreciseTiming));
  }
  if (toNine) {
    lines.push_back(std::to_string(values.DataBitRate));
    lines.push_back(std::to_string(values.DataSamplePoint));
  }
  if (toTen) lines.push_back(Flag(values.Receive));
  return lines;
}

TSettingsContent ReadSettingsFile(const std::string& exeDir) {
  const std::string path = SettingsPath(exeDir);
  if (!FileExists(path)) return {};
  std::vector<std::string> lines;
  std::string error;
  TSettingsContent content;
  if (ReadLines(path, lines, error, kSettingsLimits, TLineBreaks::LfOrCrLf))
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
