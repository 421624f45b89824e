#include "slcan_responder.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "slcan_protocol.h"

namespace {

const TBytes kDone{static_cast<uint8_t>(kSlcanCr)};
const TBytes kBel{static_cast<uint8_t>(kSlcanBel)};

TBytes Text(std::string_view text) {
  TBytes bytes(text.begin(), text.end());
  bytes.push_back(static_cast<uint8_t>(kSlcanCr));
  return bytes;
}

std::string_view Content(const TBytes& line) {
  std::string_view text(reinterpret_cast<const char*>(line.data()), line.size());
  if (!text.empty() && text.back() == kSlcanCr) text.remove_suffix(1);
  return text;
}

// Bits a frame takes on the bus: the fields, and one stuff bit in five.
double FrameBits(const TSlcanFrame& frame) {
  const double bits = (frame.Extended ? 67 : 47) + (frame.Remote ? 0 : 8 * frame.Length);
  return bits * 1.2;
}

TSlcanFrame RandomFrame(std::mt19937& random) {
  auto pick = [&random](uint32_t low, uint32_t high) { return std::uniform_int_distribution<uint32_t>(low, high)(random); };
  TSlcanFrame frame;
  frame.Extended = pick(0, 3) == 0;
  frame.Remote = pick(0, 15) == 0;
  frame.Id = pick(0, frame.Extended ? 0x1FFFFFFFu : 0x7FFu);
  frame.Length = static_cast<uint8_t>(pick(0, 8));
  for (uint8_t& byte : frame.Data) byte = static_cast<uint8_t>(pick(0, 255));
  if (pick(0, 1) == 0) frame.Stamp = static_cast<uint16_t>(pick(0, 0xEA5F));
  return frame;
}

std::string FrameLine(const TSlcanFrame& frame) {
  std::string line = SlcanFrameCommand(frame.Extended ? frame.Id | 0x80000000u : frame.Id, frame.Data.data(),
                                       frame.Remote ? 0 : frame.Length);
  line.pop_back();  // the CR
  if (frame.Remote) {
    line[0] = frame.Extended ? 'R' : 'r';
    line.back() = static_cast<char>('0' + frame.Length);
  }
  if (frame.Stamp) {
    char stamp[8];
    std::snprintf(stamp, sizeof stamp, "%04X", *frame.Stamp);
    line += stamp;
  }
  return line + kSlcanCr;
}

}  // namespace

bool IsSlcanFrameLine(const TBytes& line) {
  if (line.empty()) return false;
  const char letter = static_cast<char>(line[0]);
  return letter == 't' || letter == 'T' || letter == 'r' || letter == 'R';
}

TBytes TSlcanResponder::Answer(const TBytes& line) {
  if (options_.Silent) return {};
  const std::string_view content = Content(line);
  const char letter = content.empty() ? '\0' : content[0];
  // An adapter that answers no frame answers no other command either, but
  // every firmware tells its version.
  if (options_.Replies == TSlcanStyle::None && letter != 'V') {
    Reply(letter, line);
    return {};
  }
  if (letter != '\0' && options_.BelTo.count(letter) != 0) return kBel;
  return Reply(letter, line);
}

TBytes TSlcanResponder::Reply(char letter, const TBytes& line) {
  const std::string_view content = Content(line);
  switch (letter) {
    case '\0': return kDone;
    case 'V': return Text("V1013");
    case 'v': return Text("vPELLARIN-EMU");
    case 'N': return Text("NEMU1");
    case 'F': return Text("F00");
    case 'C':
      if (!open_) return kBel;
      open_ = false;
      return kDone;
    case 'O':
    case 'L':
      if (open_) return kBel;
      open_ = true;
      return kDone;
    case 'S': {
      const std::optional<uint32_t> rate = content.size() == 2 ? SlcanRateOf(content[1]) : std::nullopt;
      if (open_ || !rate) return kBel;
      bitRate_ = *rate;
      return kDone;
    }
    case 'Z':
    case 'M':
    case 'm':
      return open_ ? kBel : kDone;
    case 't':
    case 'T':
    case 'r':
    case 'R':
      return FrameReply(line);
    default: return kBel;
  }
}

TBytes TSlcanResponder::FrameReply(const TBytes& line) {
  const std::string_view content = Content(line);
  if (!open_ || !ParseSlcanFrame(content)) return kBel;
  ++frames_;
  if (options_.BelEveryNth > 0 && frames_ % static_cast<uint64_t>(options_.BelEveryNth) == 0) return kBel;
  if (options_.Replies == TSlcanStyle::Done) return kDone;
  const bool extended = content[0] == 'T' || content[0] == 'R';
  return Text(extended ? "Z" : "z");
}

TBytes TSlcanResponder::BusTraffic(int64_t nanos, std::mt19937& random) {
  if (!open_) {
    busBits_ = 0;
    return {};
  }
  busBits_ += static_cast<double>(nanos) * bitRate_ / 1e9;
  std::string lines;
  for (;;) {
    const TSlcanFrame frame = RandomFrame(random);
    const double bits = FrameBits(frame);
    if (bits > busBits_) break;
    busBits_ -= bits;
    lines += FrameLine(frame);
  }
  return TBytes(lines.begin(), lines.end());
}
