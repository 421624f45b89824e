// Writing the table back into its template, and into a new one.

#include "template_table.h"

#include "template_file.h"
#include "text_lines.h"

std::string SaveTemplateFile(const std::string& exeDir, TLoadedTemplate& loaded, const TTemplateSettings& values,
                             const TLinkBlock& block) {
  if (loaded.Number < 0) return "";
  const std::string path = TemplatePath(exeDir, loaded.Number);
  if (!FileExists(path)) return "";
  const std::string label = TemplateLabel(TemplateFileName(loaded.Number)) + ": ";
  std::vector<std::string> lines;
  std::string error;
  if (!ReadLines(path, lines, error, kTemplateLimits)) return label + error;
  std::vector<int> rowLines;
  error = UpdateTemplateLines(lines, values, loaded, TableFrames(block, loaded), rowLines);
  if (!error.empty()) return error;
  if (!WriteLines(path, lines, error)) return label + error;
  loaded = SavedTemplate(loaded.Number, lines, rowLines);
  return "";
}

TNewTemplate SaveNewTemplateFile(const std::string& exeDir, std::string_view title, const TTemplateSettings& values,
                                 TLoadedTemplate& loaded, const TLinkBlock& block, int maxNumber) {
  std::vector<int> rowLines;
  const std::vector<std::string> lines = NewTemplateLines(title, values, TableFrames(block, loaded), rowLines);
  const TNewTemplate made = CreateNextTemplateFile(exeDir, lines, maxNumber);
  if (made.Error.empty()) loaded = SavedTemplate(made.Number, lines, rowLines);
  return made;
}
