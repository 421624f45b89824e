#include "trc_reader.h"

#include <algorithm>

#include "can_frame.h"
#include "hex_parse.h"

namespace {

// A line of a 64-byte CAN FD frame is some 250 characters long.
constexpr std::size_t kLongestLine = 1024;
constexpr uint32_t kExtended = 0x80000000;
constexpr uint32_t kMax29Bit = 0x1FFFFFFF;
constexpr char kColumnLetters[] = "NOTBIdRlLD";

// Every piece of the file's text that a message quotes goes through here.
std::string Quoted(std::string_view text) { return QuotedLine(text); }

std::string DefaultColumns(int version) {
  switch (version) {
    case 10: return "NOILD";
    case 11: return "NOTILD";
    case 12: return "NOBTILD";
    case 13: return "NOBTIRLD";
    case 20: return "NOTIdlD";
    case 21: return "NOTBIdRLD";
    default: return "";
  }
}

bool AllDigits(std::string_view text) {
  return !text.empty() && text.size() <= 9 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

uint32_t Decimal(std::string_view text) {
  uint32_t n = 0;
  for (char c : text) n = n * 10 + static_cast<uint32_t>(c - '0');
  return n;
}

// "1059.9", "1334.416", "1841": milliseconds, in microseconds.
bool ReadMilliseconds(std::string_view text, int64_t& micros) {
  const std::string withDot = text.find('.') == std::string_view::npos ? std::string(text) + ".0" : std::string(text);
  int64_t scaled = 0;
  if (!ReadSeconds(withDot, scaled)) return false;
  micros = scaled / 1000;
  return true;
}

std::string_view Trimmed(std::string_view line) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  return line;
}

// The columns of a ;$COLUMNS line, "N,O,T,B,I,d,R,L,D", as letters; "" when
// they are not a set that holds a frame.
std::string ColumnsOf(std::string_view list) {
  std::string letters;
  for (std::size_t at = 0; at <= list.size();) {
    const std::size_t comma = std::min(list.find(',', at), list.size());
    const std::string_view one = Trimmed(list.substr(at, comma - at));
    if (one.size() != 1 || std::string_view(kColumnLetters).find(one[0]) == std::string_view::npos ||
        letters.find(one[0]) != std::string::npos)
      return "";
    letters += one[0];
    at = comma + 1;
  }
  const auto has = [&](char c) { return letters.find(c) != std::string::npos; };
  if (!has('O') || !has('T') || !has('I') || !has('d') || !has('D') || has('l') == has('L')) return "";
  return letters;
}

bool IsFdType(std::string_view type) { return type == "FD" || type == "FB" || type == "FE" || type == "BI"; }

TRecordingLine OfKind(TLineKind kind) {
  TRecordingLine read;
  read.Kind = kind;
  return read;
}

}  // namespace

TRecordingLine TTrcReader::Read(std::string_view line) {
  if (line.size() > kLongestLine)
    return MalformedLine("a line of " + std::to_string(line.size()) + " characters, more than any line of a TRC file (" +
                         std::to_string(kLongestLine) + ")");
  line = Trimmed(line);
  if (line.empty()) return {};
  if (line.front() == ';') return ReadHeader(line);
  return ReadData(line);
}

TRecordingLine TTrcReader::ReadHeader(std::string_view line) {
  constexpr std::string_view kVersion = ";$FILEVERSION=", kColumns = ";$COLUMNS=";
  if (line.starts_with(kVersion)) {
    const std::string_view v = Trimmed(line.substr(kVersion.size()));
    const int version = v.size() == 3 && v[1] == '.' && AllDigits(v.substr(0, 1)) && AllDigits(v.substr(2))
                            ? (v[0] - '0') * 10 + (v[2] - '0')
                            : 0;
    const std::string columns = DefaultColumns(version);
    if (columns.empty())
      return MalformedLine(Quoted(line) + ": the version is none of TRC's (1.0, 1.1, 1.2, 1.3, 2.0, 2.1)");
    version_ = version;
    columns_ = columns;
    return {};
  }
  if (line.starts_with(kColumns)) {
    if (version_ < 20) return MalformedLine(Quoted(line) + ": columns are named from version 2.0 on, and this file is " +
                                            std::to_string(version_ / 10) + "." + std::to_string(version_ % 10));
    const std::string columns = ColumnsOf(line.substr(kColumns.size()));
    if (columns.empty())
      return MalformedLine(Quoted(line) + " does not name the columns of a frame: each of N, O, T, B, I, d, R, l, "
                                          "L, D once at most, with O, T, I, d and D, and either l or L");
    columns_ = columns;
  }
  return {};
}

int TTrcReader::Column(char letter) const {
  const std::size_t at = columns_.find(letter);
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

TRecordingLine TTrcReader::ReadData(std::string_view line) {
  SplitWords(line, words_);
  const int time = Column('O'), typeAt = Column('T'), id = Column('I');
  if (static_cast<int>(words_.size()) <= std::max({time, typeAt, id}))
    return MalformedLine(Quoted(line) + " is not a line of a TRC file of version " + std::to_string(version_ / 10) +
                         "." + std::to_string(version_ % 10) + ": too few columns");
  TRecordingLine read;
  if (!ReadMilliseconds(words_[static_cast<std::size_t>(time)], read.Frame.Micros))
    return MalformedLine(Quoted(line) + ": the time offset " + Quoted(words_[static_cast<std::size_t>(time)]) +
                         " is not a number of milliseconds");
  const std::string_view type = typeAt < 0 ? std::string_view() : words_[static_cast<std::size_t>(typeAt)];
  if (version_ >= 20) {
    if (type == "DT" || type == "RR" || IsFdType(type)) return ReadFrame(line, type, std::move(read));
    if (type == "ER") return OfKind(TLineKind::ErrorFrame);
    if (type == "ST" || type == "EC" || type == "EV") return OfKind(TLineKind::Status);
    return MalformedLine(Quoted(line) + ": the type " + Quoted(type) +
                         " is none of TRC's (DT, FD, FB, FE, BI, RR, ER, ST, EC, EV)");
  }
  if (typeAt >= 0 && type != "Rx" && type != "Tx") {
    if (type == "Error") return OfKind(TLineKind::ErrorFrame);
    if (type == "Warng") return OfKind(TLineKind::Status);
    return MalformedLine(Quoted(line) + ": the type " + Quoted(type) + " is none of TRC's (Rx, Tx, Warng, Error)");
  }
  // Version 1.0: bus lights and errors in a frame line's place.
  if (words_[static_cast<std::size_t>(id)] == "FFFFFFFF") return OfKind(TLineKind::Status);
  return ReadFrame(line, type, std::move(read));
}

TRecordingLine TTrcReader::ReadFrame(std::string_view line, std::string_view type, TRecordingLine read) {
  const int dataAt = Column('D'), dlcAt = Column('L'), lengthAt = Column('l'), busAt = Column('B'), dirAt = Column('d');
  const auto word = [&](int column) { return words_[static_cast<std::size_t>(column)]; };
  const int lengthColumn = dlcAt >= 0 ? dlcAt : lengthAt;
  const int last = std::max({lengthColumn, busAt, dirAt});
  if (static_cast<int>(words_.size()) <= last)
    return MalformedLine(Quoted(line) + " is not a frame line of a TRC file: too few columns");
  TLoggedFrame& frame = read.Frame;
  read.Bus = busAt >= 0 ? std::string(word(busAt)) : "1";
  if (!AllDigits(read.Bus)) return MalformedLine(Quoted(line) + ": the bus " + Quoted(read.Bus) + " is not a number");
  if (dirAt >= 0 && word(dirAt) != "Rx" && word(dirAt) != "Tx")
    return MalformedLine(Quoted(line) + ": " + Quoted(word(dirAt)) + " is neither Rx nor Tx");
  const std::string_view idText = word(Column('I'));
  if (idText.size() > 8 || !IsHexDigits(idText))
    return MalformedLine(Quoted(line) + ": the identifier " + Quoted(idText) + " is not hexadecimal");
  uint32_t canId = 0;
  for (char c : idText) canId = canId << 4 | static_cast<uint32_t>(HexDigitValue(c));
  if (canId > kMax29Bit)
    return MalformedLine(Quoted(line) + ": the identifier " + Quoted(idText) + " has more than 29 bits");
  frame.CanId = idText.size() > 4 || canId > 0x7FF ? canId | kExtended : canId;
  frame.Fd = IsFdType(type);
  frame.Brs = type == "FB" || type == "BI";
  const std::string_view lengthText = word(lengthColumn);
  if (!AllDigits(lengthText) || Decimal(lengthText) > (dlcAt >= 0 ? 15u : 64u))
    return MalformedLine(Quoted(line) + ": " + Quoted(lengthText) + " is not a " +
                         (dlcAt >= 0 ? "DLC from 0 to 15" : "data length from 0 to 64"));
  const uint32_t n = Decimal(lengthText);
  const std::size_t data = static_cast<std::size_t>(dataAt);
  if (type == "RR" || (words_.size() > data && words_[data] == "RTR")) return OfKind(TLineKind::Remote);
  if (words_.size() > data && words_[data] == "ERROR") return OfKind(TLineKind::ErrorFrame);
  if (dlcAt >= 0)
    frame.Length = frame.Fd ? FdLengthOfDlc(static_cast<uint8_t>(n)) : static_cast<uint8_t>(std::min(n, 8u));
  else if (frame.Fd ? !IsFdLength(n) : n > 8)
    return MalformedLine(Quoted(line) + ": " + std::to_string(n) + " bytes are no length a " +
                         (frame.Fd ? "CAN FD frame can have (0 to 8, 12, 16, 20, 24, 32, 48 or 64)" : "classic frame can have"));
  else
    frame.Length = static_cast<uint8_t>(n);
  if (words_.size() < data + frame.Length)
    return MalformedLine(Quoted(line) + ": " + std::to_string(frame.Length) + " data bytes are named, fewer follow");
  for (std::size_t i = 0; i < frame.Length; ++i) {
    const std::string_view byte = words_[data + i];
    if (byte.size() != 2 || !IsHexDigits(byte))
      return MalformedLine(Quoted(line) + ": the data byte " + Quoted(byte) + " is not two hexadecimal digits");
    frame.Data[i] = static_cast<uint8_t>(HexDigitValue(byte[0]) << 4 | HexDigitValue(byte[1]));
  }
  // The direction: version 2's own column, else 1.x's type.
  const std::string_view direction = dirAt >= 0 ? word(dirAt) : type;
  if (direction == "Rx") read.Direction = TLineDirection::Rx;
  if (direction == "Tx") read.Direction = TLineDirection::Tx;
  read.Kind = TLineKind::Frame;
  return read;
}
