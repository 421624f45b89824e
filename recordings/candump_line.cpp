#include "candump_line.h"

#include <vector>

#include "can_frame.h"
#include "hex_parse.h"

namespace {

constexpr uint32_t kErrorFlag = 0x20000000;  // an error frame's "identifier"
constexpr uint32_t kMax29Bit = 0x1FFFFFFF;
constexpr uint32_t kExtended = 0x80000000;

TRecordingLine Malformed(std::string error) {
  TRecordingLine read;
  read.Kind = TLineKind::Malformed;
  read.Error = std::move(error);
  return read;
}

TRecordingLine NotACandumpLine(std::string_view line) {
  return Malformed(QuotedLine(line) + " is not a candump log line such as (1436509052.249713) can0 123#11223344");
}

// "(seconds.fraction)"
bool ReadStamp(std::string_view word, int64_t& micros) {
  return word.size() > 2 && word.front() == '(' && word.back() == ')' &&
         ReadSeconds(word.substr(1, word.size() - 2), micros);
}

// The data after '#' (or after "##" and the flags digit): pairs of hex
// digits, a '.' allowed between two bytes, "_X" (X 9 to F) after the eighth
// of a classic frame.
std::string ReadData(std::string_view text, TLoggedFrame& frame) {
  const uint8_t most = frame.Fd ? 64 : 8;
  const std::string quoted = "the data " + QuotedLine(text);
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '_') {
      if (frame.Fd) return quoted + ": a CAN FD frame's data has no \"_\" and DLC";
      if (frame.Length == 8 && i + 2 == text.size() && HexDigitValue(text[i + 1]) > 8) return "";
      return quoted + ": \"_\" and a DLC of 9 to F may only follow eight bytes";
    }
    if (text[i] == '.' && frame.Length > 0 && i + 1 < text.size() && text[i + 1] != '.') {
      ++i;
      continue;
    }
    if (i + 1 >= text.size() || HexDigitValue(text[i]) < 0 || HexDigitValue(text[i + 1]) < 0)
      return quoted + " is not pairs of hexadecimal digits";
    if (frame.Length == most) return quoted + " holds more than " + std::to_string(most) + " bytes";
    frame.Data[frame.Length++] = static_cast<uint8_t>(HexDigitValue(text[i]) << 4 | HexDigitValue(text[i + 1]));
    i += 2;
  }
  if (frame.Fd && !IsFdLength(frame.Length))
    return quoted + ": " + std::to_string(frame.Length) +
           " bytes are no length a CAN FD frame can have (0 to 8, 12, 16, 20, 24, 32, 48 or 64)";
  return "";
}

// "##" and a digit of flags (bit 0: BRS; ESI and the rest say nothing a
// template keeps), then the data.
std::string ReadFdData(std::string_view text, TLoggedFrame& frame) {
  if (text.empty() || HexDigitValue(text[0]) < 0)
    return "the CAN FD frame's \"##\" is not followed by a hexadecimal digit of flags";
  frame.Fd = true;
  frame.Brs = (HexDigitValue(text[0]) & 1) != 0;
  return ReadData(text.substr(1), frame);
}

// The identifier before '#': its kind of line, or Malformed.
TRecordingLine ReadIdentifier(std::string_view id, uint32_t& canId) {
  TRecordingLine read;
  if ((id.size() != 3 && id.size() != 8) || !IsHexDigits(id))
    return Malformed("the identifier " + QuotedLine(id) + " is not 3 hexadecimal digits (11-bit) or 8 (29-bit)");
  const uint32_t value = ParseHex8(id);
  if (id.size() == 3) {
    if (value > 0x7FF) return Malformed("the 11-bit identifier " + std::string(id) + " is above 7FF");
    canId = value;
  } else if (value & kErrorFlag) {
    read.Kind = TLineKind::ErrorFrame;
  } else if (value > kMax29Bit) {
    return Malformed("the 29-bit identifier " + std::string(id) + " is above 1FFFFFFF");
  } else {
    canId = value | kExtended;
  }
  return read;
}

}  // namespace

TRecordingLine ReadCandumpLine(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // Kept from line to line: a recording has millions of them.
  static thread_local std::vector<std::string_view> words;
  SplitWords(line, words);
  if (words.empty()) return {};
  TRecordingLine read;
  if (words.size() < 3 || words.size() > 4 || !ReadStamp(words[0], read.Frame.Micros)) return NotACandumpLine(line);
  if (words.size() == 4 && words[3] != "R" && words[3] != "T") return NotACandumpLine(line);
  read.Bus = std::string(words[1]);
  if (words.size() == 4) read.Direction = words[3] == "R" ? TLineDirection::Rx : TLineDirection::Tx;
  const std::string_view frame = words[2];
  const std::size_t hash = frame.find('#');
  if (hash == std::string_view::npos) return NotACandumpLine(line);
  TRecordingLine id = ReadIdentifier(frame.substr(0, hash), read.Frame.CanId);
  if (id.Kind != TLineKind::NoFrame) {
    id.Bus = read.Bus;
    id.Direction = read.Direction;
    return id;
  }
  const std::string_view rest = frame.substr(hash + 1);
  if (rest.starts_with("##")) {
    read.Kind = TLineKind::CanXl;
  } else if (rest.starts_with("#")) {
    read.Kind = TLineKind::Frame;
    if (std::string error = ReadFdData(rest.substr(1), read.Frame); !error.empty()) return Malformed(std::move(error));
  } else if (rest.starts_with("R")) {
    read.Kind = TLineKind::Remote;
    // The length it asks for, where the line gives one.
    if (rest.size() == 2 && rest[1] >= '0' && rest[1] <= '8') read.Frame.Length = static_cast<uint8_t>(rest[1] - '0');
  } else {
    read.Kind = TLineKind::Frame;
    if (std::string error = ReadData(rest, read.Frame); !error.empty()) return Malformed(std::move(error));
  }
  return read;
}
