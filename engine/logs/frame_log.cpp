#include "frame_log.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "blf_can_objects.h"
#include "blf_container.h"
#include "blf_file_header.h"
#include "can_id.h"
#include "candump_text.h"

namespace {

constexpr std::size_t kLongestInterfaceName = 15;  // IFNAMSIZ - 1
constexpr long kNanosPerMs = 1000000;
// The flags of an ASC CANFD line: the frame's FDF, BRS and ESI bits.
constexpr unsigned kAscFdFlag = 0x1000;
constexpr unsigned kAscBrsFlag = 0x2000;
constexpr unsigned kAscEsiFlag = 0x4000;
// zlib's level for BLF's containers: its fastest, since a flush during a
// run holds up the transmit loop; CAN frames compress well at any level.
constexpr int kBlfLevel = 1;

bool WordCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.';
}

// The data bytes as pairs of upper-case hex digits, each after `gap`
// (without a formatting call a byte: a full bus heard goes through here).
std::string DataDigits(const uint8_t* data, uint8_t length, const char* gap) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(static_cast<std::size_t>(length) * 3);
  for (uint8_t i = 0; i < length; ++i) {
    text.append(gap);
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 0xF];
  }
  return text;
}

uint32_t IdBits(uint32_t canId) { return canId & (IsExtendedId(canId) ? 0x1FFFFFFFu : 0x7FFu); }

int64_t NanosBetween(const timespec& from, const timespec& to) {
  return (int64_t{to.tv_sec} - from.tv_sec) * 1000000000LL + (to.tv_nsec - from.tv_nsec);
}

// The whole milliseconds of a moment: the ASC date has no finer digits,
// so the log begins on one, and date plus seconds name each frame exactly.
TLogMoment OnWholeMillisecond(TLogMoment m) {
  const long below = m.Wall.tv_nsec % kNanosPerMs;
  m.Wall.tv_nsec -= below;
  m.Mono.tv_nsec -= below;
  if (m.Mono.tv_nsec < 0) {
    m.Mono.tv_nsec += 1000000000L;
    --m.Mono.tv_sec;
  }
  return m;
}

}  // namespace

TLogMoment LogMomentNow() {
  TLogMoment m;
  clock_gettime(CLOCK_REALTIME, &m.Wall);
  clock_gettime(CLOCK_MONOTONIC, &m.Mono);
  return m;
}

std::string CandumpPortName(std::string_view port) {
  // Options after the name (the virtual adapter's) are no part of it.
  port = port.substr(0, port.find(" -"));
  const std::size_t slash = port.find_last_of('/');
  if (slash != std::string_view::npos) port.remove_prefix(slash + 1);
  std::string word(port.substr(0, kLongestInterfaceName));
  for (char& c : word)
    if (!WordCharacter(c)) c = '_';
  return word.empty() ? "port" : word;
}

std::string AscDateText(const std::tm& local, int milliseconds) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const int hour12 = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
  char text[64];
  std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d.%03d %s %d", kDays[(local.tm_wday % 7 + 7) % 7],
                kMonths[(local.tm_mon % 12 + 12) % 12], local.tm_mday, hour12, local.tm_min, local.tm_sec,
                milliseconds, local.tm_hour < 12 ? "am" : "pm", local.tm_year + 1900);
  return text;
}

void TFrameLog::Begin(TLogFormat format, std::string_view port, const TLogMoment& start) {
  if (lines_.HasKeptLines()) return;
  lines_.Discard();
  format_ = format;
  port_ = CandumpPortName(port);
  start_ = OnWholeMillisecond(start);
  last_ = start_;
}

void TFrameLog::Add(uint32_t canId, const uint8_t* data, uint8_t length, const TLogMoment& at) {
  TCanFrame frame;
  frame.CanId = canId;
  frame.Length = std::min(length, kMaxClassicLength);
  std::copy(data, data + frame.Length, frame.Data);
  Add(frame, at);
}

void TFrameLog::MarkDirections(bool on) {
  if (!lines_.HasKeptLines()) markDirections_ = on;
}

void TFrameLog::Add(const TCanFrame& frame, const TLogMoment& at, const TFrameTiming& timing,
                    TBusDirection direction) {
  TBusFrame seen;
  seen.Frame = frame;
  seen.Direction = direction;
  Add(seen, at, timing);
}

void TFrameLog::Add(const TBusFrame& seen, const TLogMoment& at, const TFrameTiming& timing) {
  if (format_ == TLogFormat::Blf) return AddBlfObject(seen, at, timing);
  lines_.AddLine(format_ == TLogFormat::Asc ? AscLine(seen, at, timing) : CandumpLine(seen, at));
}

void TFrameLog::AddBlfObject(const TBusFrame& seen, const TLogMoment& at, const TFrameTiming& timing) {
  // BLF's error frames are objects of their own, which this log does not
  // write.
  if (seen.Marks & kBusError) return;
  TBlfCanFrame object;
  object.Frame = seen.Frame;
  object.Direction = seen.Direction;
  object.Esi = seen.Frame.Fd && (seen.Marks & kBusEsi) != 0;
  object.Remote = !seen.Frame.Fd && (seen.Marks & kBusRemote) != 0;
  object.BusNanos = timing.Nanos;
  object.Bits = timing.Bits;
  object_.clear();
  PutBlfFrameObject(object_, object, static_cast<uint64_t>(std::max<int64_t>(0, NanosBetween(start_.Mono, at.Mono))));
  lines_.AddLine(object_);
  last_ = at;
}

std::string TFrameLog::CandumpLine(TBusFrame seen, const TLogMoment& at) const {
  seen.WallNs = int64_t{at.Wall.tv_sec} * 1000000000LL + at.Wall.tv_nsec;
  return CandumpFrameText(seen, port_, markDirections_);
}

std::string TFrameLog::AscLine(const TBusFrame& seen, const TLogMoment& at, const TFrameTiming& timing) const {
  const TCanFrame& frame = seen.Frame;
  const char* dir = seen.Direction == TBusDirection::Rx ? "Rx" : "Tx";
  const int64_t since = std::max<int64_t>(0, NanosBetween(start_.Mono, at.Mono));
  char idText[16];
  std::snprintf(idText, sizeof idText, IsExtendedId(frame.CanId) ? "%Xx" : "%X",
                static_cast<unsigned>(IdBits(frame.CanId)));
  char text[160];
  std::snprintf(text, sizeof text, "%4lld.%06lld ", static_cast<long long>(since / 1000000000LL),
                static_cast<long long>(since % 1000000000LL / 1000));
  std::string line = text;
  if (seen.Marks & kBusError) return line + "1  ErrorFrame\r\n";
  if (seen.Marks & kBusRemote) {
    std::snprintf(text, sizeof text, "1  %-15s %s   r %X", idText, dir, static_cast<unsigned>(frame.Length));
    return line + text + "\r\n";
  }
  if (!frame.Fd) {
    std::snprintf(text, sizeof text, "1  %-15s %s   d %u", idText, dir, static_cast<unsigned>(frame.Length));
    return line + text + DataDigits(frame.Data, frame.Length, " ") + "\r\n";
  }
  const bool esi = (seen.Marks & kBusEsi) != 0;
  // python-can's layout: an empty symbolic name of 32 columns after the
  // identifier; after the data, duration, bits, flags, then the CRC and the
  // four bit timings, which no adapter tells us.
  std::snprintf(text, sizeof text, "CANFD %3d %-4s %8s  %32s %d %d %x %2u", 1, dir, idText, "", frame.Brs ? 1 : 0,
                esi ? 1 : 0, static_cast<unsigned>(DlcOfLength(frame.Length)), static_cast<unsigned>(frame.Length));
  line += text;
  line += frame.Length == 0 ? " " : DataDigits(frame.Data, frame.Length, " ");
  std::snprintf(text, sizeof text, " %8u %4u %8X %8d %8d %8d %8d %8d\r\n", static_cast<unsigned>(timing.Nanos),
                static_cast<unsigned>(timing.Bits), kAscFdFlag | (frame.Brs ? kAscBrsFlag : 0u) | (esi ? kAscEsiFlag : 0u),
                0, 0, 0, 0, 0);
  return line + text;
}

std::string TFrameLog::AscHead() const {
  std::tm local{};
  const time_t seconds = start_.Wall.tv_sec;
  localtime_r(&seconds, &local);
  const std::string date = AscDateText(local, static_cast<int>(start_.Wall.tv_nsec / kNanosPerMs));
  return "date " + date + "\r\nbase hex  timestamps absolute\r\ninternal events logged\r\nBegin Triggerblock " + date +
         "\r\n   0.000000 Start of measurement\r\n";
}

std::string TFrameLog::PathFor(const std::string& logPath) const {
  return std::filesystem::path(logPath).replace_extension(Ending()).string();
}

bool TFrameLog::WriteTo(TNewFile& file, int& err) {
  if (format_ == TLogFormat::Blf) return WriteBlf(file, err);
  if (format_ != TLogFormat::Asc) return lines_.WriteTo(file, err);
  return lines_.WriteTo(file, err, AscHead(), "End TriggerBlock\r\n");
}

bool TFrameLog::WriteBlf(TNewFile& file, int& err) {
  const TBlfContainers containers = BlfContainers(lines_.Text(), kBlfLevel);
  TBlfFileHeader header;
  header.CompressionLevel = kBlfLevel;
  header.FileSize = kBlfFileHeaderSize + containers.Bytes.size();
  header.UncompressedSize = kBlfFileHeaderSize + containers.UncompressedSize;
  header.ObjectCount = static_cast<uint32_t>(lines_.LineCount());
  header.Start = BlfSystemTime(start_.Wall);
  header.Last = BlfSystemTime(last_.Wall);
  return lines_.WriteMadeOf(file, err, {BlfFileHeaderBytes(header), containers.Bytes});
}

bool TFrameLog::WriteTo(const std::string& logPath, int& err) {
  TNewFile file = CreateNewFile(std::filesystem::path(logPath).replace_extension().string(), Ending());
  return WriteTo(file, err);
}
