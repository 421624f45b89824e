#include "asc_reader.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "can_frame.h"
#include "hex_parse.h"
#include "standard_rate.h"

namespace {

constexpr uint32_t kExtended = 0x80000000;
constexpr uint32_t kMax29Bit = 0x1FFFFFFF;
constexpr unsigned kFdFlag = 0x1000;      // the frame's FDF bit in a CANFD line's flags
constexpr unsigned kRemoteFlag = 0x10;    // its RTR bit

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!IsDigit(c)) return false;
  return true;
}

// Case-insensitive: "Begin Triggerblock", "End TriggerBlock" and their kin.
bool StartsWithWords(std::string_view text, std::string_view start) {
  if (text.size() < start.size()) return false;
  for (std::size_t i = 0; i < start.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != start[i]) return false;
  return true;
}

bool Number(std::string_view text, int base, uint32_t limit, uint32_t& value) {
  if (text.empty() || text.size() > 10) return false;
  uint64_t n = 0;
  for (char c : text) {
    const int digit = base == 16 ? HexDigitValue(c) : (IsDigit(c) ? c - '0' : -1);
    if (digit < 0) return false;
    n = n * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
  }
  if (n > limit) return false;
  value = static_cast<uint32_t>(n);
  return true;
}

// "123", "12345678x": the identifier as templates keep it.
bool Identifier(std::string_view text, int base, uint32_t& canId) {
  const bool extended = !text.empty() && (text.back() == 'x' || text.back() == 'X');
  if (extended) text.remove_suffix(1);
  if (!Number(text, base, extended ? kMax29Bit : 0x7FF, canId)) return false;
  if (extended) canId |= kExtended;
  return true;
}

TRecordingLine Malformed(std::string error) {
  TRecordingLine read;
  read.Kind = TLineKind::Malformed;
  read.Error = std::move(error);
  return read;
}

std::string_view Trimmed(std::string_view line) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  return line;
}

}  // namespace

TRecordingLine TAscReader::Read(std::string_view line) {
  line = Trimmed(line);
  if (line.empty() || line.starts_with("//")) return {};
  SplitWords(line, words_);
  int64_t micros = 0;
  if (!ReadSeconds(words_[0], micros)) return ReadHeader(line);
  if (relative_ && micros > kLatestStampMicros - time_)
    return Malformed(QuotedLine(line) + ": counted from the line before (timestamps relative), its time comes to "
                     "more than 999999999999.999999 seconds, beyond any a recording can hold");
  time_ = relative_ ? time_ + micros : micros;
  return ReadEvent(line, time_);
}

TRecordingLine TAscReader::ReadHeader(std::string_view line) {
  if (words_[0] == "base") {
    if (words_.size() == 4 && (words_[1] == "hex" || words_[1] == "dec") && words_[2] == "timestamps" &&
        (words_[3] == "absolute" || words_[3] == "relative")) {
      decimal_ = words_[1] == "dec";
      relative_ = words_[3] == "relative";
      return {};
    }
    return Malformed(QuotedLine(line) + " is not \"base hex|dec timestamps absolute|relative\"");
  }
  for (std::string_view known : {"date", "internal events logged", "no internal events logged", "begin triggerblock",
                                 "end triggerblock"})
    if (StartsWithWords(line, known)) return {};
  return Malformed(QuotedLine(line) + " is neither a header line of an ASC file nor a line with its seconds first");
}

TRecordingLine TAscReader::ReadEvent(std::string_view line, int64_t micros) {
  TRecordingLine read;
  read.Frame.Micros = micros;
  if (words_.size() < 2) return read;
  if (words_[1] == "CANFD") return ReadFdFrame(line, std::move(read));
  if (words_[1] == "CANXL") {
    read.Kind = TLineKind::CanXl;
    return read;
  }
  // Only "<seconds> <channel> <identifier> Rx|Tx|TxRq d|r" is a frame; a
  // channel followed by anything else is an event of the recorder.
  if (!AllDigits(words_[1]) || words_.size() < 3) return read;
  read.Bus = std::string(words_[1]);
  if (words_[2].starts_with("ErrorFrame")) {
    read.Kind = TLineKind::ErrorFrame;
    return read;
  }
  if (words_.size() < 5 || (words_[3] != "Rx" && words_[3] != "Tx" && words_[3] != "TxRq")) return read;
  if (words_[4] != "d" && words_[4] != "r") return read;
  // A request to send is not a frame on the bus; its frame follows as Tx.
  if (words_[3] == "TxRq") return read;
  read.Direction = words_[3] == "Rx" ? TLineDirection::Rx : TLineDirection::Tx;
  if (words_[4] == "r") {
    read.Kind = TLineKind::Remote;
    return read;
  }
  return ReadFrame(line, std::move(read));
}

TRecordingLine TAscReader::ReadFrame(std::string_view line, TRecordingLine read) {
  const int base = decimal_ ? 10 : 16;
  TLoggedFrame& frame = read.Frame;
  uint32_t dlc = 0;
  if (words_.size() < 6 || !Number(words_[5], 16, 15, dlc) || words_[5].size() != 1)
    return Malformed(QuotedLine(line) + ": the DLC after \"d\" is not one hexadecimal digit");
  frame.Length = static_cast<uint8_t>(dlc > 8 ? 8 : dlc);
  if (words_.size() < 6u + frame.Length)
    return Malformed(QuotedLine(line) + ": the DLC " + std::string(words_[5]) + " stands for " +
                     std::to_string(frame.Length) + " data bytes, but fewer follow");
  for (uint8_t i = 0; i < frame.Length; ++i) {
    uint32_t byte = 0;
    if (!Number(words_[6 + i], base, 255, byte) || (base == 16 && words_[6 + i].size() > 2))
      return Malformed(QuotedLine(line) + ": the data byte " + QuotedLine(words_[6 + i]) + " is not a " +
                       (decimal_ ? "decimal number from 0 to 255" : "hexadecimal byte"));
    frame.Data[i] = static_cast<uint8_t>(byte);
  }
  const std::size_t after = 6u + frame.Length;
  if (!Identifier(words_[2], base, frame.CanId)) {
    // A symbolic name; Vector's tools then give the number at the end.
    bool found = false;
    for (std::size_t i = after; i + 2 < words_.size() && !found; ++i)
      found = words_[i] == "ID" && words_[i + 1] == "=" && Identifier(words_[i + 2], 10, frame.CanId);
    if (!found)
      return Malformed(QuotedLine(line) + ": the identifier " + QuotedLine(words_[2]) + " is not " +
                       (decimal_ ? "decimal" : "hexadecimal") + " (with x after a 29-bit one) and no \"ID = \" follows");
  }
  if (!bitRateLooked_) NoteBitRate(after);
  read.Kind = TLineKind::Frame;
  return read;
}

TRecordingLine TAscReader::ReadFdFrame(std::string_view line, TRecordingLine read) {
  //   <s> CANFD <channel> Rx|Tx <id> [<name>] <BRS> <ESI> <DLC> <length> <data> <duration> <bits> <flags> ...
  const auto isBit = [](std::string_view w) { return w == "0" || w == "1"; };
  const std::size_t n = words_.size();
  std::size_t at = 5;
  if (n > 8 && !(isBit(words_[5]) && isBit(words_[6]))) at = 6;  // a symbolic name stands before BRS
  uint32_t dlc = 0, length = 0;
  TLoggedFrame& frame = read.Frame;
  if (n < at + 4 || !AllDigits(words_[2]) || (words_[3] != "Rx" && words_[3] != "Tx") ||
      !Identifier(words_[4], 16, frame.CanId) || !isBit(words_[at]) || !isBit(words_[at + 1]) ||
      !Number(words_[at + 2], 16, 15, dlc) || !Number(words_[at + 3], 10, 64, length) || n < at + 4 + length)
    return Malformed(QuotedLine(line) + " is not a CANFD line of an ASC file");
  read.Bus = std::string(words_[2]);
  read.Direction = words_[3] == "Rx" ? TLineDirection::Rx : TLineDirection::Tx;
  const std::size_t data = at + 4;
  unsigned flags = 0;
  const bool hasFlags = n > data + length + 2 && IsHexDigits(words_[data + length + 2]);
  if (hasFlags) flags = static_cast<unsigned>(std::strtoul(std::string(words_[data + length + 2]).c_str(), nullptr, 16));
  // Without its flags, a frame that switches its bit rate or holds more
  // than eight bytes can only be a CAN FD frame.
  frame.Fd = hasFlags ? (flags & kFdFlag) != 0 : (words_[at] == "1" || length > 8);
  if (!frame.Fd && length > 8)
    return Malformed(QuotedLine(line) + ": a classic frame (no FDF in its flags) of " + std::to_string(length) +
                     " bytes, more than 8");
  if (frame.Fd && !IsFdLength(length))
    return Malformed(QuotedLine(line) + ": " + std::to_string(length) +
                     " bytes are no length a CAN FD frame can have (0 to 8, 12, 16, 20, 24, 32, 48 or 64)");
  if (!frame.Fd && (flags & kRemoteFlag)) {
    read.Kind = TLineKind::Remote;
    return read;
  }
  frame.Brs = frame.Fd && words_[at] == "1";
  for (uint32_t i = 0; i < length; ++i) {
    uint32_t byte = 0;
    if (words_[data + i].size() > 2 || !Number(words_[data + i], 16, 255, byte))
      return Malformed(QuotedLine(line) + ": the data byte " + QuotedLine(words_[data + i]) +
                       " is not a hexadecimal byte");
    frame.Data[i] = static_cast<uint8_t>(byte);
  }
  frame.Length = static_cast<uint8_t>(length);
  read.Kind = TLineKind::Frame;
  return read;
}

void TAscReader::NoteBitRate(std::size_t from) {
  uint32_t nanos = 0, bits = 0;
  for (std::size_t i = from; i + 2 < words_.size(); ++i) {
    if (words_[i + 1] != "=") continue;
    if (words_[i] == "Length") Number(words_[i + 2], 10, 0xFFFFFFFF, nanos);
    if (words_[i] == "BitCount") Number(words_[i + 2], 10, 0xFFFFFFFF, bits);
  }
  if (nanos == 0 || bits == 0) return;
  bitRateLooked_ = true;
  bitRate_ = StandardRateNear(bits * 1e9 / nanos);
}
