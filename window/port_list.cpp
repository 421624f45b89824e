#include "port_list.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string_view>
#include <system_error>

#include "virtual_port.h"

namespace fs = std::filesystem;

namespace {

enum class TNeeds { Device, Uart };

struct TPortKind {
  std::string_view Prefix;
  TNeeds Needs;
};

constexpr TPortKind kPortKinds[] = {
    {"ttyUSB", TNeeds::Device},
    {"ttyACM", TNeeds::Device},
    {"ttyS", TNeeds::Uart},
};

bool IsDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

const TPortKind* KindOf(std::string_view name) {
  for (const TPortKind& kind : kPortKinds)
    if (name.starts_with(kind.Prefix) && IsDigits(name.substr(kind.Prefix.size()))) return &kind;
  return nullptr;
}

bool HasDevice(const fs::path& entry) {
  std::error_code ec;
  return fs::exists(entry / "device", ec);
}

// The UART type the serial core reports; 0 means nothing is there.
bool HasUart(const fs::path& entry) {
  std::ifstream in(entry / "type");
  long type = 0;
  return HasDevice(entry) && (in >> type) && type != 0;
}

bool Present(const fs::path& entry, TNeeds needs) {
  return needs == TNeeds::Device ? HasDevice(entry) : HasUart(entry);
}

// Length of the run of digits at the front of text.
std::size_t DigitRun(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && std::isdigit(static_cast<unsigned char>(text[n]))) ++n;
  return n;
}

}  // namespace

bool NaturalLess(const std::string& a, const std::string& b) {
  std::string_view x(a), y(b);
  while (!x.empty() && !y.empty()) {
    const std::size_t dx = DigitRun(x), dy = DigitRun(y);
    if (dx > 0 && dy > 0) {
      // Compare the numbers without converting them: strip leading zeros,
      // then the longer run is the larger one.
      std::string_view nx = x.substr(0, dx), ny = y.substr(0, dy);
      while (nx.size() > 1 && nx.front() == '0') nx.remove_prefix(1);
      while (ny.size() > 1 && ny.front() == '0') ny.remove_prefix(1);
      if (nx.size() != ny.size()) return nx.size() < ny.size();
      if (nx != ny) return nx < ny;
      x.remove_prefix(dx);
      y.remove_prefix(dy);
      continue;
    }
    if (x.front() != y.front()) return x.front() < y.front();
    x.remove_prefix(1);
    y.remove_prefix(1);
  }
  return x.size() < y.size();
}

std::vector<std::string> SystemSerialPorts(const fs::path& sysRoot) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(sysRoot / "class" / "tty", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const TPortKind* kind = KindOf(name);
    if (kind && Present(it->path(), kind->Needs)) names.push_back(name);
  }
  std::sort(names.begin(), names.end(), NaturalLess);
  for (std::string& name : names) name = "/dev/" + name;
  return names;
}

std::vector<std::string> PortChoices(const fs::path& sysRoot) {
  std::vector<std::string> choices = {kVirtualPortName};
  const std::vector<std::string> system = SystemSerialPorts(sysRoot);
  choices.insert(choices.end(), system.begin(), system.end());
  return choices;
}
