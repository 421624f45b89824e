#include "usage_layout.h"

#include <algorithm>

namespace {

constexpr const char* kBreak = "\n\n";

}  // namespace

std::string LaidOutSynopsis(const std::string& name, const std::string& runWords, const std::string& text) {
  const std::string head = "usage: " + name + " ";
  const std::string more(head.size(), ' ');
  const std::string other(std::string("usage: ").size(), ' ');
  const std::string ways = text.substr(0, text.find(kBreak));
  std::string synopsis;
  size_t start = 0;
  bool first = true;
  while (start < ways.size()) {
    const size_t end = std::min(ways.find('\n', start), ways.size());
    const std::string line = ways.substr(start, end - start);
    const size_t words = line.find_first_not_of(' ');
    if (words != 0) {
      synopsis += more + line.substr(words == std::string::npos ? line.size() : words);
    } else {
      synopsis += (first ? head + runWords : other + name + " ") + line;
      first = false;
    }
    synopsis += '\n';
    start = end + 1;
  }
  return synopsis;
}

std::string LaidOutUsage(const std::string& name, const std::string& runWords, const std::string& text,
                         const std::string& about) {
  const size_t rest = text.find(kBreak);
  return LaidOutSynopsis(name, runWords, text) + "\n" + (about.empty() ? "" : about + "\n") +
         (rest == std::string::npos ? "" : text.substr(rest + 2));
}
