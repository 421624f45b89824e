#include "port_list.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string_view>
#include <system_error>

#include "can_interface.h"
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

}  // namespace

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
  const std::vector<std::string> serial = SystemSerialPorts(sysRoot);
  choices.insert(choices.end(), serial.begin(), serial.end());
  const std::vector<std::string> can = SystemCanInterfaces(sysRoot);
  choices.insert(choices.end(), can.begin(), can.end());
  return choices;
}
