#include "candump_text.h"

#include <algorithm>
#include <cstdio>

#include "can_id.h"

namespace {

constexpr uint32_t kErrorFlag = 0x20000000u;

void AppendHex(std::string& text, const uint8_t* data, unsigned length) {
  static const char kDigits[] = "0123456789ABCDEF";
  for (unsigned i = 0; i < length; ++i) {
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 0xF];
  }
}

}  // namespace

std::string CandumpFrameText(const TBusFrame& frame, std::string_view port, bool markDirection) {
  std::string line;
  AppendCandumpFrameText(line, frame, port, markDirection);
  return line;
}

void AppendCandumpFrameText(std::string& line, const TBusFrame& frame, std::string_view port, bool markDirection) {
  const TCanFrame& f = frame.Frame;
  const bool error = (frame.Marks & kBusError) != 0;
  const bool extended = error || IsExtendedId(f.CanId);
  const uint32_t id = error ? (kErrorFlag | (frame.ErrorClass & 0x1FFFFFFFu))
                            : (f.CanId & (extended ? 0x1FFFFFFFu : 0x7FFu));
  // Floor division: a moment before 1970 still reads as seconds and a
  // positive fraction.
  const int64_t seconds = frame.WallNs >= 0 ? frame.WallNs / 1000000000 : -((-frame.WallNs + 999999999) / 1000000000);
  const int64_t micros = (frame.WallNs - seconds * 1000000000) / 1000;
  char head[96];
  const int size = std::snprintf(head, sizeof head, "(%lld.%06lld) %.*s %0*X#", static_cast<long long>(seconds),
                                 static_cast<long long>(micros), static_cast<int>(port.size()), port.data(),
                                 extended ? 8 : 3, static_cast<unsigned>(id));
  line.append(head, static_cast<std::size_t>(std::clamp(size, 0, static_cast<int>(sizeof head) - 1)));
  if (error) {
    AppendHex(line, f.Data, kMaxClassicLength);
    line += '\n';
    return;
  }
  if (frame.Marks & kBusRemote) {
    line += 'R';
    if (f.Length != 0) line += static_cast<char>('0' + std::min<unsigned>(f.Length, 8));
  } else {
    if (f.Fd) {
      line += '#';
      line += static_cast<char>('0' + ((f.Brs ? 1 : 0) | ((frame.Marks & kBusEsi) ? 2 : 0)));
    }
    AppendHex(line, f.Data, std::min<unsigned>(f.Length, f.Fd ? kMaxFdLength : kMaxClassicLength));
  }
  if (markDirection) line += frame.Direction == TBusDirection::Rx ? " R" : " T";
  line += '\n';
}
