#include "template_list.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

#include "template_file.h"
#include "text_lines.h"

namespace fs = std::filesystem;

namespace {

// Template numbers of the plain files in the folder, with their paths.
std::map<int, std::string> NumberedFiles(const fs::path& folder, std::vector<std::string>& problems) {
  std::map<int, std::string> files;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) {
    if (ec != std::errc::no_such_file_or_directory) problems.push_back("Folder TEMPLATES: " + IoErrorText(ec.value()));
    return files;
  }
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const int n = TemplateNumberOf(name);
    std::error_code statError;
    if (n < 0 || !it->is_regular_file(statError)) continue;
    if (n > kMaxTemplateNumber) {
      problems.push_back("Template " + name + " is not listed: template numbers go up to " +
                         std::to_string(kMaxTemplateNumber) + ".");
      continue;
    }
    files.emplace(n, it->path().string());
  }
  if (ec) problems.push_back("Folder TEMPLATES: " + IoErrorText(ec.value()));
  return files;
}

}  // namespace

std::string MissingTemplateEntry(int n) { return "(" + TemplateFileName(n) + " missing)"; }

std::string UnreadableTemplateEntry(int n) { return "(" + TemplateFileName(n) + " could not be read)"; }

int TemplateNumberOf(const std::string& fileName) {
  const std::string suffix = ".ini";
  if (fileName.size() <= suffix.size() || !fileName.ends_with(suffix)) return -1;
  const std::string digits = fileName.substr(0, fileName.size() - suffix.size());
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return -1;
  if (digits.size() > 1 && digits[0] == '0') return -1;
  // Anything longer is past kMaxTemplateNumber anyway; keep it in int range.
  return digits.size() > 9 ? kMaxTemplateNumber + 1 : std::stoi(digits);
}

TTemplateList ListTemplates(const std::string& exeDir) {
  TTemplateList list;
  const std::map<int, std::string> files = NumberedFiles(fs::path(exeDir + "TEMPLATES"), list.Problems);
  if (files.empty()) return list;
  for (int n = 0; n <= files.rbegin()->first; ++n) {
    const auto file = files.find(n);
    if (file == files.end()) {
      list.Titles.push_back(MissingTemplateEntry(n));
      continue;
    }
    std::vector<std::string> lines;
    std::string error;
    if (!ReadLines(file->second, lines, error, kTemplateLimits)) {
      list.Titles.push_back(UnreadableTemplateEntry(n));
      list.Problems.push_back("Template " + TemplateFileName(n) + ": " + error);
      continue;
    }
    list.Titles.push_back(lines.empty() ? std::string() : lines[0]);
  }
  return list;
}
