#include "slcan_protocol.h"

#include <algorithm>
#include <cstdio>

#include "can_id.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The value of count hex digits at text[at]; nullopt when one is not a digit.
std::optional<uint32_t> HexField(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return std::nullopt;
  uint32_t value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    const int digit = HexValue(text[i]);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  return value;
}

void AppendHex(std::string& out, uint32_t value, int digits) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHexDigits[(value >> shift) & 0xF];
}

}  // namespace

std::optional<char> SlcanRateDigit(uint32_t bitRate) {
  const auto found = std::find(kSlcanBitRates.begin(), kSlcanBitRates.end(), bitRate);
  if (found == kSlcanBitRates.end()) return std::nullopt;
  return static_cast<char>('0' + (found - kSlcanBitRates.begin()));
}

std::optional<uint32_t> SlcanRateOf(char digit) {
  if (digit < '0' || digit > '8') return std::nullopt;
  return kSlcanBitRates[static_cast<std::size_t>(digit - '0')];
}

std::string SlcanFrameCommand(uint32_t canId, const uint8_t* data, uint8_t length) {
  const bool extended = IsExtendedId(canId);
  const uint8_t count = std::min<uint8_t>(length, 8);
  std::string command;
  command.reserve(1 + 8 + 1 + 16 + 1);
  command += extended ? 'T' : 't';
  AppendHex(command, extended ? canId & 0x1FFFFFFFu : canId & 0x7FFu, extended ? 8 : 3);
  command += static_cast<char>('0' + count);
  for (uint8_t i = 0; i < count; ++i) AppendHex(command, data[i], 2);
  command += kSlcanCr;
  return command;
}

std::optional<TSlcanFrame> ParseSlcanFrame(std::string_view line, bool stamping) {
  if (line.empty()) return std::nullopt;
  TSlcanFrame frame;
  switch (line[0]) {
    case 't': break;
    case 'T': frame.Extended = true; break;
    case 'r': frame.Remote = true; break;
    case 'R': frame.Extended = frame.Remote = true; break;
    default: return std::nullopt;
  }
  const std::size_t idDigits = frame.Extended ? 8 : 3;
  const std::optional<uint32_t> id = HexField(line, 1, idDigits);
  const std::size_t lengthAt = 1 + idDigits;
  if (!id || lengthAt >= line.size() || line[lengthAt] < '0' || line[lengthAt] > '8') return std::nullopt;
  if (*id > (frame.Extended ? 0x1FFFFFFFu : 0x7FFu)) return std::nullopt;
  frame.Id = *id;
  frame.Length = static_cast<uint8_t>(line[lengthAt] - '0');
  std::size_t at = lengthAt + 1;
  const std::size_t rest = line.size() - at, bytes = 2u * frame.Length;
  // Some adapters (can-utils' slcanpty) follow a remote frame's length
  // with as many data bytes, which it does not carry.  Four digits more are
  // two such bytes or a time stamp: a stamp where the data frames have one.
  const bool remoteData = frame.Remote && (rest == bytes + 4 || (rest == bytes && (rest != 4 || !stamping)));
  if (!frame.Remote || remoteData) {
    for (uint8_t i = 0; i < frame.Length; ++i, at += 2) {
      const std::optional<uint32_t> byte = HexField(line, at, 2);
      if (!byte) return std::nullopt;
      if (!frame.Remote) frame.Data[i] = static_cast<uint8_t>(*byte);
    }
  }
  if (at == line.size()) return frame;
  const std::optional<uint32_t> stamp = HexField(line, at, 4);
  if (!stamp || at + 4 != line.size()) return std::nullopt;
  frame.Stamp = static_cast<uint16_t>(*stamp);
  return frame;
}

bool UpperCaseOnly(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'f'; });
}

std::optional<uint8_t> ParseSlcanStatus(std::string_view line) {
  if (line.size() != 3 || line[0] != 'F') return std::nullopt;
  const std::optional<uint32_t> flags = HexField(line, 1, 2);
  if (!flags) return std::nullopt;
  return static_cast<uint8_t>(*flags);
}

namespace {

bool FrameLetter(char c) { return c == 't' || c == 'T' || c == 'r' || c == 'R'; }
// The CAN FD frame lines of the firmwares that carry CAN FD: frames the
// kind does not take.
bool FdFrameLetter(char c) { return c == 'd' || c == 'D' || c == 'b' || c == 'B'; }

// The kind of a line's content, and its frame when it is one.
TSlcanLineKind Classify(std::string_view content, TSlcanFrame* frame, bool stamping) {
  if (content.empty()) return TSlcanLineKind::Done;
  if (content == "z" || content == "Z") return TSlcanLineKind::Queued;
  if (FdFrameLetter(content[0])) return TSlcanLineKind::BadFrame;
  if (!FrameLetter(content[0])) return TSlcanLineKind::Text;
  const std::optional<TSlcanFrame> read = ParseSlcanFrame(content, stamping);
  if (!read) return TSlcanLineKind::BadFrame;
  if (frame != nullptr) *frame = *read;
  return TSlcanLineKind::Received;
}

}  // namespace

TSlcanLineKind ClassifySlcanLine(std::string_view content) { return Classify(content, nullptr, false); }

void TSlcanLineReader::Append(const uint8_t* bytes, std::size_t count) {
  // The part already handed out goes before the buffer grows.
  if (at_ != 0 && (at_ == buffer_.size() || at_ > 4096)) {
    buffer_.erase(0, at_);
    at_ = 0;
  }
  buffer_.append(reinterpret_cast<const char*>(bytes), count);
}

std::optional<TSlcanLine> TSlcanLineReader::Next() {
  while (at_ < buffer_.size() && buffer_[at_] == '\n') ++at_;
  if (at_ == buffer_.size()) return std::nullopt;
  const std::size_t end = buffer_.find_first_of("\r\a", at_);
  const std::size_t cut = std::min(end, buffer_.size());
  if (cut - at_ > kLongestLine || (end == std::string::npos && Pending() > kLongestLine)) {
    // Noise: hand it out so that it cannot hold the lines behind it.
    const std::size_t take = std::min(cut - at_, kLongestLine);
    TSlcanLine line{TSlcanLineKind::Text, buffer_.substr(at_, take), {}};
    at_ += take;
    return line;
  }
  if (end == std::string::npos) return std::nullopt;
  TSlcanLine line;
  if (end == at_ && buffer_[end] == kSlcanBel) {
    line = {TSlcanLineKind::Refused, std::string(1, kSlcanBel), {}};
  } else {
    // A BEL behind text ends that text as a line of its own kind.
    const std::string_view content(buffer_.data() + at_, end - at_);
    line.Kind = buffer_[end] == kSlcanBel ? TSlcanLineKind::Text : Classify(content, &line.Frame, stamping_);
    if (line.Kind == TSlcanLineKind::Received && !line.Frame.Remote) stamping_ = line.Frame.Stamp.has_value();
    line.Bytes = buffer_.substr(at_, end - at_ + (buffer_[end] == kSlcanCr ? 1 : 0));
  }
  at_ = end + (line.Kind == TSlcanLineKind::Refused || buffer_[end] == kSlcanCr ? 1 : 0);
  return line;
}

void TSlcanLineReader::Clear() {
  buffer_.clear();
  at_ = 0;
  stamping_ = false;
}

std::string SlcanPrintable(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    if (c == kSlcanCr) text += "<CR>";
    else if (c == kSlcanBel) text += "<BEL>";
    else if (c == '\n') text += "<LF>";
    else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", static_cast<unsigned char>(c));
      text += hex;
    } else {
      text += c;
    }
  }
  return text;
}
