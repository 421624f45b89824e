#include "bus_filter.h"

#include <charconv>

#include "can_id.h"
#include "quoted_text.h"

namespace {

constexpr uint32_t kEffFlag = 0x80000000u;
constexpr uint32_t kRtrFlag = 0x40000000u;
constexpr uint32_t kErrFlag = 0x20000000u;

std::optional<uint32_t> Hex(std::string_view text) {
  uint32_t value = 0;
  if (text.empty() || text.size() > 8) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string Quoted(std::string_view term) { return "'" + EscapedText(term) + "'"; }

}  // namespace

uint32_t KernelFilterId(const TBusFrame& frame) {
  const uint32_t id = frame.Frame.CanId;
  uint32_t kernel = IsExtendedId(id) ? ((id & 0x1FFFFFFFu) | kEffFlag) : (id & 0x7FFu);
  if (frame.Marks & kBusRemote) kernel |= kRtrFlag;
  return kernel;
}

std::optional<TBusFilter> TBusFilter::Parse(std::string_view spec, std::string& error) {
  TBusFilter filter;
  filter.any_ = true;
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = spec.find(',', from);
    const std::string_view term = spec.substr(from, comma == std::string_view::npos ? spec.npos : comma - from);
    if (term == "j" || term == "J") {
      filter.join_ = true;
    } else if (!term.empty() && term[0] == '#') {
      const std::optional<uint32_t> mask = Hex(term.substr(1));
      if (!mask) {
        error = Quoted(term) + " is not #ERRORMASK (hexadecimal)";
        return std::nullopt;
      }
      filter.errorMask_ = *mask;
    } else {
      const std::size_t sign = term.find_first_of(":~");
      const std::optional<uint32_t> id = sign == term.npos ? std::nullopt : Hex(term.substr(0, sign));
      const std::optional<uint32_t> mask = sign == term.npos ? std::nullopt : Hex(term.substr(sign + 1));
      if (!id || !mask) {
        error = Quoted(term) + " is not ID:MASK, ID~MASK, #ERRORMASK or j (hexadecimal numbers)";
        return std::nullopt;
      }
      TTerm t{*id, *mask & ~kErrFlag, term[sign] == '~'};
      // candump's rule: eight digits name a 29-bit identifier.
      if (sign == 8) t.Id |= kEffFlag;
      filter.terms_.push_back(t);
    }
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  return filter;
}

bool TBusFilter::PassesData(uint32_t kernelId) const {
  if (terms_.empty()) return false;
  for (const TTerm& t : terms_) {
    const bool match = ((kernelId & t.Mask) == (t.Id & t.Mask)) != t.Inverted;
    if (join_ && !match) return false;
    if (!join_ && match) return true;
  }
  return join_;
}

bool TBusFilter::Passes(const TBusFrame& frame) const {
  if (!any_) return true;
  if (frame.Marks & kBusError) return !errorMask_ || (frame.ErrorClass & *errorMask_) != 0;
  return PassesData(KernelFilterId(frame));
}
