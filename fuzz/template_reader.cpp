// Template and settings files are written by hand outside the program, so
// their bytes can be anything.  Whatever they hold, reading must keep the
// message table within its limits and refuse a bad table whole, rules and
// all; saving must write every frame of the table back in the table's
// order, each edited one so that it reads back the same, and keep every
// other line; frames copied as text must paste back the same.
//
// Input: the content of a template file.  The bytes also serve, read from
// the end backwards, as the values, flags and edits that saving writes.

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame_rule_words.h"
#include "fuzz_check.h"
#include "hex_parse.h"
#include "number_text.h"
#include "settings_file.h"
#include "template_file.h"
#include "template_list.h"
#include "template_table.h"
#include "text_lines.h"
#include "trigger_words.h"
#include "text_models.h"

namespace {

// The input's bytes again, from the last one backwards and round, as a
// source of small choices.
class TChoices {
 public:
  TChoices(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return size_ == 0 ? 0 : data_[size_ - 1 - (next_++ % size_)]; }
  int32_t Int() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
    return static_cast<int32_t>(v);
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t next_ = 0;
};

void CheckSplit(std::string_view text, const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) {
    FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
    if (&line != &lines.front()) joined += '\n';
    joined += line;
  }
  FUZZ_CHECK(joined == model::JoinedByLf(text));
  FUZZ_CHECK(lines.empty() == text.empty());
  FUZZ_CHECK(SplitLines(JoinLines(lines)) == lines);
}

std::vector<std::optional<int32_t>> SettingValues(const TTemplateContent& c) {
  return {c.CanBaud, c.SampleIndex, c.SjwIndex, c.ClientHeight, c.ClientWidth, c.Top, c.Left};
}

// Lines 1 to 7 read in order, up to the first that is missing or no number.
// Returns whether all seven were read.
bool CheckSettingLines(const std::vector<std::string>& lines, const TTemplateContent& content) {
  const auto values = SettingValues(content);
  bool stopped = false;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::size_t line = i + 1;
    const std::optional<int32_t> expected =
        stopped || line >= lines.size() ? std::nullopt : model::WholeNumber(lines[line]);
    FUZZ_CHECK(values[i] == expected);
    if (!expected && !stopped) {
      stopped = true;
      FUZZ_CHECK(content.Error == (line >= lines.size() ? IndexOutOfBoundsText(line) : NotAnIntegerText(lines[line])));
    }
  }
  return !stopped;
}

TChecksumAlg AlgNamed(const std::string& name) {
  if (name == "xor") return TChecksumAlg::Xor;
  if (name == "sum") return TChecksumAlg::Sum;
  if (name == "crc8") return TChecksumAlg::Crc8;
  if (name == "crc16ccitt") return TChecksumAlg::Crc16Ccitt;
  if (name == "crc32p4") return TChecksumAlg::Crc32P4;
  return name == "crc8h2f" ? TChecksumAlg::Crc8H2F : TChecksumAlg::None;
}

bool SameRules(const TFrameRules& r, const model::Rules& m) {
  const TCounterRule& c = r.Counter;
  const TChecksumRule& s = r.Checksum;
  const bool counter = c.On == m.Counter && (!m.Counter || (c.Byte == m.CounterByte && c.Start == m.Start &&
                                                            c.Width == m.Width && c.Min == m.Min && c.Max == m.Max &&
                                                            c.Step == m.Step));
  const bool checksum = (s.Alg != TChecksumAlg::None) == m.Checksum &&
                        (!m.Checksum || (s.Alg == AlgNamed(m.Alg) && s.Byte == m.ChecksumByte &&
                                         s.HasDataId == m.HasId && (!m.HasId || s.DataId == m.Id)));
  return counter && checksum;
}

bool SameFrame(const TTemplateFrame& a, const TTemplateFrame& b) {
  return a.Enabled == b.Enabled && a.Period == b.Period && a.CanId == b.CanId && a.Length == b.Length &&
         a.Fd == b.Fd && a.Brs == b.Brs &&
         std::equal(a.Data, a.Data + a.Length, b.Data) && a.Rules == b.Rules;
}

void CheckFrame(const TTemplateFrame& frame, const model::Frame& expected, std::size_t line) {
  FUZZ_CHECK(frame.Line == static_cast<int>(line));
  FUZZ_CHECK(frame.Enabled == expected.Enabled);
  FUZZ_CHECK(frame.Period == model::Hex8(expected.Period));
  FUZZ_CHECK(frame.Period <= 0xFFFF);
  FUZZ_CHECK(frame.CanId == model::Hex8(expected.Id));
  const std::vector<uint8_t> data = expected.Fd || expected.On ? expected.FdData : model::HexBytes(expected.Data);
  FUZZ_CHECK(frame.Fd == expected.Fd && frame.Brs == expected.Brs);
  FUZZ_CHECK(frame.Length <= (frame.Fd ? 64 : 8));
  FUZZ_CHECK(frame.Length == data.size());
  FUZZ_CHECK(std::equal(data.begin(), data.end(), frame.Data));
  FUZZ_CHECK(frame.Tail == expected.Tail);
  FUZZ_CHECK(SameRules(frame.Rules, *model::RulesOf(expected.Tail)));
}

// The trigger words' own grammar is the reader's (its tests hold it);
// what is checked here is that a frame has the ON mark exactly when its
// words make it wait for a trigger, so that no reader sends it at its period.
bool TriggersAsMarked(const model::Frame& frame) {
  TTriggerWords words;
  return ReadTriggerWords(frame.Tail, words).empty() && words.Triggered() == frame.On;
}

bool SoundFrame(const model::Frame& frame) { return model::Sound(frame) && TriggersAsMarked(frame); }

// The table: every frame line from line 8 on, in order, or nothing at all.
void CheckFrames(const std::vector<std::string>& lines, const TTemplateContent& content, bool settingsRead) {
  FUZZ_CHECK(content.Lines == lines);
  FUZZ_CHECK(content.Frames.size() <= kMaxFrames);
  if (!content.Error.empty()) FUZZ_CHECK(content.Frames.empty());

  std::vector<std::pair<std::size_t, model::Frame>> expected;
  bool allSound = true;
  for (std::size_t line = kFirstFrameLine; line < lines.size(); ++line) {
    const std::optional<model::Frame> frame = model::FrameOf(lines[line]);
    FUZZ_CHECK(IsFrameLine(lines[line]) == frame.has_value());
    if (!frame) continue;
    allSound = allSound && SoundFrame(*frame);
    expected.emplace_back(line, *frame);
  }
  const bool accepted = settingsRead && allSound && expected.size() <= kMaxFrames;
  FUZZ_CHECK(content.Error.empty() == accepted);
  if (!accepted) return;
  FUZZ_CHECK(content.Frames.size() == expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k)
    CheckFrame(content.Frames[k], expected[k].second, expected[k].first);
}

// Loading into the link block: the frames and their count, and nothing of
// what the next bring-up owns.
std::unique_ptr<TLinkBlock> CheckTable(const std::vector<TTemplateFrame>& frames) {
  auto block = std::make_unique<TLinkBlock>();
  for (TMessageSlot& slot : block->Messages) {
    slot.SentCount = 0xC0FFEE;
    slot.LastSent = 0xBEEF;
  }
  // One table too long for the count byte, which must stop at 255 slots.
  if (!frames.empty()) {
    std::vector<TTemplateFrame> many;
    while (many.size() <= kMaxFrames) many.insert(many.end(), frames.begin(), frames.end());
    FillMessageTable(*block, many);
    FUZZ_CHECK(block->MessageCount == kMaxFrames);
  }
  FillMessageTable(*block, frames);
  FUZZ_CHECK(block->MessageCount == frames.size());
  for (std::size_t k = 0; k < frames.size(); ++k) {
    const TMessageSlot& slot = block->Messages[k];
    FUZZ_CHECK(slot.Enabled == (frames[k].Enabled ? 1 : 0));
    FUZZ_CHECK(slot.CanId == frames[k].CanId && slot.Period == frames[k].Period);
    FUZZ_CHECK(slot.Length == frames[k].Length && slot.Dlc == frames[k].Length &&
               slot.Length <= (frames[k].Fd ? 64 : 8));
    FUZZ_CHECK(FrameOf(slot).Fd == frames[k].Fd && FrameOf(slot).Brs == frames[k].Brs);
    FUZZ_CHECK(std::equal(slot.Data, slot.Data + slot.Length, frames[k].Data));
    FUZZ_CHECK(FrameOf(slot).Rules == frames[k].Rules);
  }
  for (const TMessageSlot& slot : block->Messages) FUZZ_CHECK(slot.SentCount == 0xC0FFEE && slot.LastSent == 0xBEEF);
  return block;
}

// The lines from line 8 on that are not frame lines, in order.
std::vector<std::string> OtherLines(const std::vector<std::string>& lines) {
  std::vector<std::string> other;
  for (std::size_t i = kFirstFrameLine; i < lines.size(); ++i)
    if (!IsFrameLine(lines[i])) other.push_back(lines[i]);
  return other;
}

// Saving, whatever the record says: lines 0 to 7 as they must be, every
// row of the table on a frame line of its own in the table's order, every
// line that is no frame line kept in order.
void CheckUpdate(const std::vector<std::string>& lines, const TTemplateSettings& values,
                 const TLoadedTemplate& loaded, const std::vector<TTemplateFrame>& table,
                 std::vector<std::string>& saved) {
  saved = lines;
  std::vector<int> rowLines;
  const std::string error = UpdateTemplateLines(saved, values, loaded, table, rowLines);
  if (lines.size() < kFirstFrameLine) {
    FUZZ_CHECK(!error.empty());
    FUZZ_CHECK(saved == lines);
    return;
  }
  FUZZ_CHECK(error.empty());
  FUZZ_CHECK(saved.size() >= kFirstFrameLine && saved[0] == lines[0]);
  const int32_t numbers[] = {values.CanBaud,     values.SampleIndex, values.SjwIndex, values.ClientHeight,
                             values.ClientWidth, values.Top,         values.Left};
  for (std::size_t i = 0; i < 7; ++i) FUZZ_CHECK(saved[i + 1] == std::to_string(numbers[i]));
  FUZZ_CHECK(rowLines.size() == table.size());
  int previous = kFirstFrameLine - 1;
  for (std::size_t k = 0; k < table.size(); ++k) {
    FUZZ_CHECK(rowLines[k] > previous && static_cast<std::size_t>(rowLines[k]) < saved.size());
    const std::string& line = saved[static_cast<std::size_t>(rowLines[k])];
    FUZZ_CHECK(IsFrameLine(line) && line[0] == (table[k].Enabled ? '1' : '0'));
    previous = rowLines[k];
  }
  FUZZ_CHECK(OtherLines(saved) == OtherLines(lines));
}

TTemplateSettings SomeValues(TChoices& choices) {
  TTemplateSettings v;
  for (int32_t* field : {&v.CanBaud, &v.SampleIndex, &v.SjwIndex, &v.ClientHeight, &v.ClientWidth, &v.Top, &v.Left})
    *field = choices.Int();
  return v;
}

// An edit that keeps the frame sound: its bytes, its counter gone, its
// checksum gone or put on a byte the counter leaves free.
TFrameContent Edited(TFrameContent frame, TChoices& choices) {
  const uint8_t what = choices.Byte();
  if (what & 1) frame.Data[choices.Byte() % 8] = choices.Byte();
  if (what & 2) frame.Rules.Counter = TCounterRule{};
  if (what & 4) frame.Rules.Checksum = TChecksumRule{};
  if ((what & 8) && frame.Length > 0) {
    const auto byte = static_cast<uint8_t>(choices.Byte() % frame.Length);
    if (!frame.Rules.Counter.On || frame.Rules.Counter.Byte != byte)
      frame.Rules.Checksum = {TChecksumAlg::Crc8H2F, byte, (what & 16) != 0,
                              static_cast<uint16_t>((what & 16) ? choices.Int() : 0)};
  }
  return frame;
}

// A template that loaded, edited in the table (flags, frames, rows added
// and deleted), saved and read again, gives the table, and each edited
// frame's comments stay.
void CheckSaveAndReload(const std::vector<std::string>& lines, const TTemplateContent& content, TLinkBlock& block,
                        TChoices& choices) {
  TTemplateContent found = content;
  found.Found = true;
  TLoadedTemplate loaded = LoadedTemplateOf(0, found);
  FUZZ_CHECK((loaded.Number == 0) == content.Error.empty());
  FUZZ_CHECK(loaded.Rows.size() == (content.Error.empty() ? content.Frames.size() : 0));
  if (!content.Error.empty()) return;

  for (uint8_t k = 0; k < block.MessageCount; ++k) {
    block.Messages[k].Enabled = choices.Byte() & 1;
    if (choices.Byte() & 1) EditTableFrame(block, loaded, k, Edited(FrameOf(block.Messages[k]), choices));
  }
  if (block.MessageCount > 0 && (choices.Byte() & 1))
    EraseTableFrames(block, loaded, choices.Byte() % block.MessageCount, choices.Byte() % 3);
  if (block.MessageCount > 0 && (choices.Byte() & 1)) {
    const TTemplateFrame copy = TableFrame(block, loaded, choices.Byte() % block.MessageCount);
    InsertTableFrames(block, loaded, choices.Byte() % (block.MessageCount + 1), {copy, copy});
  }
  const std::vector<TTemplateFrame> table = TableFrames(block, loaded);
  std::vector<std::string> saved;
  CheckUpdate(lines, SomeValues(choices), loaded, table, saved);

  const TTemplateContent again = ParseTemplateLines(SplitLines(JoinLines(saved)), "0.ini");
  FUZZ_CHECK(again.Error.empty());
  FUZZ_CHECK(again.Frames.size() == table.size());
  for (std::size_t k = 0; k < table.size(); ++k) {
    FUZZ_CHECK(SameFrame(again.Frames[k], table[k]));
    std::vector<std::string_view> comments, before;
    for (const TTailWord& w : TailWords(again.Frames[k].Tail))
      if (!IsRuleWord(w.Text)) comments.push_back(w.Text);
    for (const TTailWord& w : TailWords(table[k].Tail))
      if (!IsRuleWord(w.Text)) before.push_back(w.Text);
    FUZZ_CHECK(comments == before);
  }
}

// A record that names any lines at all, as a stale one of a file changed
// meanwhile would, still saves every frame of the table.
void CheckStrayRows(const std::vector<std::string>& lines, const TLinkBlock& block, TChoices& choices) {
  TLoadedTemplate loaded;
  loaded.Rows.resize(block.MessageCount);
  for (TTemplateRow& row : loaded.Rows) {
    const uint8_t b = choices.Byte();
    row.Line = b & 0x80 ? choices.Int() : static_cast<int>(b & 0x3F) - 4;
    row.Edited = (b & 0x40) != 0;
  }
  loaded.DeletedLines.resize(choices.Byte() % 4);
  for (int& line : loaded.DeletedLines) line = static_cast<int>(choices.Byte() % 64) - 2;
  std::vector<std::string> saved;
  CheckUpdate(lines, SomeValues(choices), loaded, TableFrames(block, loaded), saved);
}

// Frames copied as text paste back as the same frames; a paste is taken
// whole exactly when every line that is not blank is a sound frame line.
void CheckPaste(const std::vector<std::string>& lines, std::string_view text) {
  const TPastedFrames pasted = ReadPastedFrames(text);
  bool sound = true;
  std::size_t count = 0;
  for (const std::string& line : lines) {
    if (std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; })) continue;
    const std::optional<model::Frame> frame = model::FrameOf(line);
    sound = sound && frame && SoundFrame(*frame);
    ++count;
  }
  FUZZ_CHECK(pasted.Error.empty() == sound);
  FUZZ_CHECK(pasted.Frames.size() == (sound ? count : 0));
  const TPastedFrames again = ReadPastedFrames(FrameLinesText(pasted.Frames));
  FUZZ_CHECK(again.Error.empty() && again.Frames.size() == pasted.Frames.size());
  for (std::size_t k = 0; k < again.Frames.size(); ++k) FUZZ_CHECK(SameFrame(again.Frames[k], pasted.Frames[k]));
}

void CheckHexParsers(std::string_view text) {
  FUZZ_CHECK(ParseHex8(text) == model::Hex8(text));
  FUZZ_CHECK(IsHexDigits(text) == model::AllHex(text));
  uint8_t data[8];
  std::fill(std::begin(data), std::end(data), 0x5A);
  const uint8_t count = ParseHexBytes(text, data);
  const std::vector<uint8_t> expected = model::HexBytes(text);
  FUZZ_CHECK(count <= 8 && count == expected.size());
  FUZZ_CHECK(std::equal(expected.begin(), expected.end(), data));
  FUZZ_CHECK(std::all_of(data + count, std::end(data), [](uint8_t b) { return b == 0x5A; }));
}

void CheckHexSlices(std::string_view text, TChoices& choices) {
  CheckHexParsers(text.substr(0, 64));
  for (int i = 0; i < 4 && !text.empty(); ++i) {
    const std::size_t at = choices.Byte() % text.size();
    CheckHexParsers(text.substr(at, choices.Byte() % 24));
  }
}

// The settings file: the port text always, then each value only when every
// one before it converted; a file that read whole writes back the same.
void CheckSettingsFile(const std::vector<std::string>& lines) {
  const TSettingsContent c = ParseSettingsLines(lines);
  FUZZ_CHECK(c.PortText.has_value() && c.PortText->size() <= kMaxPortText);
  FUZZ_CHECK(*c.PortText == (lines.empty() ? std::string() : lines[0].substr(0, kMaxPortText)));
  auto line = [&](std::size_t i) { return i < lines.size() ? lines[i] : std::string(); };
  const bool read[] = {c.AdapterIndex.has_value(), c.TemplateIndex.has_value(), c.AdapterLog.has_value(),
                       c.CanLog.has_value()};
  for (std::size_t i = 1; i < std::size(read); ++i) FUZZ_CHECK(read[i - 1] || !read[i]);
  // Past the first four values only the CAN log's format, the timing, the
  // data phase's rate and sample point and the receive switch may still
  // fail, each on a line of its own.
  FUZZ_CHECK(read[3] || !c.Error.empty());
  if (read[3] && !c.Error.empty())
    FUZZ_CHECK(!c.LogFormat || !c.PreciseTiming || !c.DataBitRate || !c.DataSamplePoint || !c.Receive);
  if (c.AdapterIndex) FUZZ_CHECK(c.AdapterIndex == model::WholeNumber(line(1)));
  if (c.TemplateIndex) FUZZ_CHECK(c.TemplateIndex == model::WholeNumber(line(2)));
  if (!c.AdapterIndex) FUZZ_CHECK(!model::WholeNumber(line(1)) && c.Error == NotAnIntegerText(line(1)));
  if (c.AdapterIndex && !c.TemplateIndex)
    FUZZ_CHECK(!model::WholeNumber(line(2)) && c.Error == NotAnIntegerText(line(2)));
  if (c.TemplateIndex && !c.AdapterLog) FUZZ_CHECK(c.Error == NotABooleanText(line(3)));
  if (c.AdapterLog && !c.CanLog) FUZZ_CHECK(c.Error == NotABooleanText(line(4)));
  if (!c.Error.empty()) return;

  const TSettingsValues values{*c.PortText, *c.AdapterIndex, *c.TemplateIndex, *c.AdapterLog, *c.CanLog};
  const TSettingsContent again = ParseSettingsLines(SplitLines(JoinLines(SettingsLines(values))));
  FUZZ_CHECK(again.Error.empty());
  FUZZ_CHECK(again.PortText == c.PortText && again.AdapterIndex == c.AdapterIndex &&
             again.TemplateIndex == c.TemplateIndex && again.AdapterLog == c.AdapterLog && again.CanLog == c.CanLog);
}

// A truth value that reads must be a number strtod takes whole, and zero
// exactly when strtod says so (short of underflow, which the reader does not
// let turn a non-zero number into zero).
void CheckTruthValue(const std::string& text) {
  const std::optional<bool> value = ParseTruthValue(text);
  if (!value) return;
  std::string trimmed = text;
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
  char* end = nullptr;
  errno = 0;
  const double d = std::strtod(trimmed.c_str(), &end);
  FUZZ_CHECK(end == trimmed.c_str() + trimmed.size());
  if (errno != ERANGE) FUZZ_CHECK(*value == (d != 0));
}

void CheckLineParsers(const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < lines.size() && i < 16; ++i) {
    FUZZ_CHECK(ParseWholeNumber(lines[i]) == model::WholeNumber(lines[i]));
    CheckTruthValue(lines[i]);
    // A number's file name is the number as the loader writes it; one too
    // large to list need only say so.
    const int n = TemplateNumberOf(lines[i]);
    FUZZ_CHECK(n >= -1);
    FUZZ_CHECK((n >= 0) == model::IsTemplateFileName(lines[i]));
    if (n >= 0) FUZZ_CHECK(TemplateFileName(n) == lines[i] || n > kMaxTemplateNumber);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TChoices choices(data, size);

  const std::vector<std::string> lines = SplitLines(text);
  CheckSplit(text, lines);

  const TTemplateContent content = ParseTemplateLines(lines, "0.ini");
  const bool settingsRead = CheckSettingLines(lines, content);
  CheckFrames(lines, content, settingsRead);
  const std::unique_ptr<TLinkBlock> block = CheckTable(content.Frames);
  CheckStrayRows(lines, *block, choices);
  CheckSaveAndReload(lines, content, *block, choices);
  CheckPaste(lines, text);
  if (lines.size() > kFirstFrameLine) {
    const std::vector<std::string> frameLines(lines.begin() + kFirstFrameLine, lines.end());
    CheckPaste(frameLines, JoinLines(frameLines));
  }

  CheckHexSlices(text, choices);
  CheckSettingsFile(lines);
  CheckLineParsers(lines);
  return 0;
}
