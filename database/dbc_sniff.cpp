#include "dbc_sniff.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>

namespace {

constexpr std::string_view kOpeningWords[] = {"VERSION", "NS_", "BS_", "BU_", "BO_", "CM_", "BA_DEF_", "VAL_TABLE_",
                                              "BA_DEF_DEF_", "BA_", "VAL_", "EV_", "SG_"};

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool OpensLikeDbc(std::string_view start) {
  if (start.starts_with("\xEF\xBB\xBF")) start.remove_prefix(3);
  for (;;) {
    while (!start.empty() && Blank(start.front())) start.remove_prefix(1);
    if (!start.starts_with("//")) break;
    const std::size_t end = start.find('\n');
    if (end == std::string_view::npos) return false;
    start.remove_prefix(end + 1);
  }
  std::size_t length = 0;
  while (length < start.size() && !Blank(start[length]) && start[length] != ':' && start[length] != '"') ++length;
  const std::string_view word = start.substr(0, length);
  for (const std::string_view opening : kOpeningWords)
    if (word == opening) return true;
  return false;
}

bool IsDbcFile(const std::string& path) {
  if (path.size() >= 4) {
    std::string ending = path.substr(path.size() - 4);
    for (char& c : ending)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (ending == ".dbc") return true;
  }
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return false;
  char start[512];
  const std::size_t got = std::fread(start, 1, sizeof start, file.get());
  return OpensLikeDbc(std::string_view(start, got));
}
