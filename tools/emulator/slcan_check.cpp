#include "slcan_check.h"

#include "slcan_protocol.h"

namespace {

constexpr uint32_t kLineBaud = 115200;

std::string Printable(const std::vector<uint8_t>& bytes) {
  return SlcanPrintable(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace

std::vector<std::string> TSlcanCheck::Next(const TRecordedFrame& frame) {
  const std::string prefix = "line " + std::to_string(index_++) + " (" + Printable(frame.Bytes) + "): ";
  std::vector<std::string> problems;
  if (!frame.RawLine) problems.push_back(prefix + "line not raw");
  if (frame.Baud != kLineBaud)
    problems.push_back(prefix + "at " + std::to_string(frame.Baud) + " baud, expected " + std::to_string(kLineBaud));
  if (frame.Bytes.empty() || frame.Bytes.back() != static_cast<uint8_t>(kSlcanCr)) {
    problems.push_back(prefix + "no CR at its end");
    return problems;
  }
  const std::string content(frame.Bytes.begin(), frame.Bytes.end() - 1);
  if (content.empty()) {
    problems.push_back(prefix + "an empty command");
    return problems;
  }
  CheckLetter(content[0], content, prefix, problems);
  return problems;
}

void TSlcanCheck::CheckLetter(char letter, const std::string& content, const std::string& prefix,
                              std::vector<std::string>& problems) {
  switch (letter) {
    case 'C':
      if (content.size() != 1) problems.push_back(prefix + "C takes nothing after it");
      open_ = false;
      return;
    case 'V':
      if (content.size() != 1) problems.push_back(prefix + "V takes nothing after it");
      return;
    case 'F':
      if (content.size() != 1) problems.push_back(prefix + "F takes nothing after it");
      if (!open_) problems.push_back(prefix + "F while the channel is closed");
      return;
    case 'S':
      if (content.size() != 2 || !SlcanRateOf(content[1])) problems.push_back(prefix + "no S code 0 to 8");
      if (open_) problems.push_back(prefix + "S while the channel is open");
      rateSet_ = true;
      return;
    case 'O':
      if (content.size() != 1) problems.push_back(prefix + "O takes nothing after it");
      if (!rateSet_) problems.push_back(prefix + "O before any S");
      if (open_) problems.push_back(prefix + "O while the channel is open");
      open_ = true;
      return;
    case 't':
    case 'T': {
      const std::optional<TSlcanFrame> parsed = ParseSlcanFrame(content);
      if (!parsed) problems.push_back(prefix + "not a frame line");
      else if (parsed->Stamp) problems.push_back(prefix + "a time stamp on a frame sent");
      if (!UpperCaseOnly(content.substr(1))) problems.push_back(prefix + "lower-case hex digits");
      if (!open_) problems.push_back(prefix + "a frame while the channel is closed");
      return;
    }
    default: problems.push_back(prefix + "a command this program never sends"); return;
  }
}
