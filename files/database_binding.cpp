#include "database_binding.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "frame_rule_words.h"
#include "hex_parse.h"

namespace fs = std::filesystem;

namespace {

bool Encoded(unsigned char c) { return c <= 0x20 || c == 0x7F || c == '%'; }

fs::path Canonical(const std::string& path) {
  std::error_code ignored;
  const fs::path whole = fs::weakly_canonical(fs::absolute(path, ignored), ignored);
  return whole.empty() ? fs::absolute(path, ignored).lexically_normal() : whole;
}

}  // namespace

TFrameBinding BindingOf(std::string_view tail) {
  TFrameBinding binding;
  for (const TTailWord& word : TailWords(tail)) {
    if (binding.Message.empty() && word.Text.starts_with(kMessageWord))
      binding.Message = std::string(word.Text.substr(kMessageWord.size()));
    else if (binding.Database.empty() && word.Text.starts_with(kDatabaseWord))
      binding.Database = DecodedPath(word.Text.substr(kDatabaseWord.size()));
  }
  return binding;
}

std::string BindingWords(const TFrameBinding& binding) {
  return std::string(kMessageWord) + binding.Message + " " + std::string(kDatabaseWord) + EncodedPath(binding.Database);
}

std::string EncodedPath(std::string_view path) {
  std::string word;
  for (const char c : path) {
    if (!Encoded(static_cast<unsigned char>(c))) {
      word += c;
      continue;
    }
    char escape[4];
    std::snprintf(escape, sizeof escape, "%%%02X", static_cast<unsigned char>(c));
    word += escape;
  }
  return word;
}

std::string DecodedPath(std::string_view word) {
  std::string path;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (word[i] == '%' && i + 2 < word.size() && IsHexDigits(word.substr(i + 1, 2))) {
      path += static_cast<char>(HexDigitValue(word[i + 1]) << 4 | HexDigitValue(word[i + 2]));
      i += 2;
    } else {
      path += word[i];
    }
  }
  return path;
}

std::string PathFromTemplateFolder(const std::string& templateFolder, const std::string& databasePath) {
  const fs::path database = Canonical(databasePath);
  const fs::path folder = Canonical(templateFolder.empty() ? "." : templateFolder);
  // Sharing no more than the root, the two are not moved together.
  auto d = database.begin(), f = folder.begin();
  const bool shareMoreThanRoot = d != database.end() && f != folder.end() && *d == *f && ++d != database.end() &&
                                 ++f != folder.end() && *d == *f;
  const fs::path relative = database.lexically_relative(folder);
  return shareMoreThanRoot && !relative.empty() ? relative.string() : database.string();
}

std::string TemplateFolderOf(const std::string& templatePath) {
  std::error_code failed;
  if (!fs::is_regular_file(templatePath, failed)) return "";
  return fs::path(templatePath).parent_path().string();
}

std::string DatabaseFileOf(const std::string& templateFolder, const std::string& path) {
  const fs::path named(path);
  if (named.is_absolute() || templateFolder.empty()) return named.string();
  // The kernel walks ".." as the folders really are, links and all.
  return (fs::path(templateFolder) / named).string();
}
