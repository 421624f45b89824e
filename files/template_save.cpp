// Writing a template's lines: the table's rows on their lines, or a new
// template's lines, and its file created under the first free number.

#include <filesystem>
#include <system_error>

#include "template_file.h"
#include "text_lines.h"
#include "whole_file.h"

namespace fs = std::filesystem;

namespace {

// Lines 1 to 7, in file order.
std::vector<std::string> SettingLines(const TTemplateSettings& v) {
  std::vector<std::string> lines;
  for (int32_t number : {v.CanBaud, v.SampleIndex, v.SjwIndex, v.ClientHeight, v.ClientWidth, v.Top, v.Left})
    lines.push_back(std::to_string(number));
  return lines;
}

bool IsFrameLineAt(const std::vector<std::string>& lines, int line) {
  return line >= kFirstFrameLine && static_cast<std::size_t>(line) < lines.size() &&
         IsFrameLine(lines[static_cast<std::size_t>(line)]);
}

// Where each row goes: onto its own line, or right after a line.
struct TPlacement {
  std::vector<int> RowOnLine;                        // per line: the row written there, or -1
  std::vector<std::vector<std::size_t>> RowsAfter;   // per line: the rows written right after it
  std::vector<bool> Removed;                         // per line: a deleted frame's line
};

TPlacement Place(const std::vector<std::string>& lines, const TLoadedTemplate& loaded, std::size_t rows) {
  TPlacement p{std::vector<int>(lines.size(), -1), std::vector<std::vector<std::size_t>>(lines.size()),
               std::vector<bool>(lines.size(), false)};
  for (int line : loaded.DeletedLines)
    if (IsFrameLineAt(lines, line)) p.Removed[static_cast<std::size_t>(line)] = true;
  int previous = kFirstFrameLine - 1;
  for (std::size_t k = 0; k < rows; ++k) {
    const int line = k < loaded.Rows.size() ? loaded.Rows[k].Line : kAddedRow;
    if (line > previous && IsFrameLineAt(lines, line) && !p.Removed[static_cast<std::size_t>(line)]) {
      p.RowOnLine[static_cast<std::size_t>(line)] = static_cast<int>(k);
      previous = line;
    } else {
      p.RowsAfter[static_cast<std::size_t>(previous)].push_back(k);
    }
  }
  return p;
}

std::string OneLine(std::string_view title) {
  std::string line(title);
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  return line;
}

}  // namespace

TLoadedTemplate SavedTemplate(int number, const std::vector<std::string>& lines, const std::vector<int>& rowLines) {
  TLoadedTemplate saved;
  saved.Number = number;
  for (int line : rowLines) saved.Rows.push_back({line, false, FrameLineTail(lines[static_cast<std::size_t>(line)])});
  return saved;
}

std::vector<std::string> NewTemplateLines(std::string_view title, const TTemplateSettings& values,
                                          const std::vector<TTemplateFrame>& table, std::vector<int>& rowLines) {
  std::vector<std::string> lines{OneLine(title)};
  for (std::string& line : SettingLines(values)) lines.push_back(std::move(line));
  rowLines.clear();
  for (const TTemplateFrame& frame : table) {
    rowLines.push_back(static_cast<int>(lines.size()));
    lines.push_back(FrameLineText(frame));
  }
  return lines;
}

std::string UpdateTemplateLines(std::vector<std::string>& lines, const TTemplateSettings& values,
                                const TLoadedTemplate& loaded, const std::vector<TTemplateFrame>& table,
                                std::vector<int>& rowLines) {
  if (lines.size() < kFirstFrameLine) return IndexOutOfBoundsText(std::max<std::size_t>(lines.size(), 1));
  const TPlacement place = Place(lines, loaded, table.size());
  const std::vector<std::string> settings = SettingLines(values);
  std::vector<std::string> out;
  rowLines.assign(table.size(), kAddedRow);
  auto put = [&](std::size_t k, std::string line) {
    rowLines[k] = static_cast<int>(out.size());
    out.push_back(std::move(line));
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int row = place.RowOnLine[i];
    if (i >= 1 && i < kFirstFrameLine) {
      out.push_back(settings[i - 1]);
    } else if (row >= 0) {
      const std::size_t k = static_cast<std::size_t>(row);
      std::string line = lines[i];
      line[0] = table[k].Enabled ? '1' : '0';
      put(k, loaded.Rows[k].Edited ? FrameLineText(table[k]) : std::move(line));
    } else if (!place.Removed[i]) {
      out.push_back(lines[i]);
    }
    for (std::size_t k : place.RowsAfter[i]) put(k, FrameLineText(table[k]));
  }
  lines = std::move(out);
  return "";
}

TNewTemplate CreateNextTemplateFile(const std::string& exeDir, const std::vector<std::string>& lines, int maxNumber) {
  const std::string folder = exeDir + "TEMPLATES";
  std::error_code ec;
  fs::create_directory(folder, ec);
  if (ec) return {-1, "Folder " + folder + ": " + IoErrorText(ec.value())};
  const std::string text = JoinLines(lines);
  for (int n = 0; n <= maxNumber; ++n) {
    const std::string path = TemplatePath(exeDir, n);
    // Taken is taken, whatever it is: a folder or a dangling link too.
    if (fs::exists(fs::symlink_status(path, ec))) continue;
    const int failure = CreateFileWhole(path, text);
    if (failure == EEXIST) continue;  // it appeared meanwhile
    if (failure != 0) return {-1, TemplateLabel(path) + ": " + IoErrorText(failure)};
    return {n, ""};
  }
  return {-1, "Folder " + folder + ": every template number up to " + std::to_string(maxNumber) +
                  " is taken; no template was written."};
}
