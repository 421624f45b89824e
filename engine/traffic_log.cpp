// The traffic log: lines in memory, stamped against the run's time base,
// written out as one file at every flush.

#include "traffic_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "os_message.h"
#include "tick.h"
#include "worker.h"

namespace {

constexpr std::size_t kStampDigits = 10;

// Ten zero-padded decimal digits into out; 2^32 - 1 has exactly ten.
void PutStamp(uint32_t value, char* out) {
  for (std::size_t i = kStampDigits; i-- > 0;) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

// How many files of one second a folder takes; a write after that fails
// and keeps its lines for the next.
constexpr int kNamesPerSecond = 1000;

// "DDMMYY_HHMMSS.log", then "DDMMYY_HHMMSS_2.log", "_3", ... for n = 1, 2, 3, ...
std::string NthName(const std::string& path, int n) {
  if (n == 1) return path;
  std::filesystem::path name(path);
  std::string file = name.stem().string();
  file += '_';
  file += std::to_string(n);
  file += name.extension().string();
  return name.replace_filename(file).string();
}

// Creates the first of the names that nobody has taken, exclusively, so
// that no other run's file is ever replaced; the descriptor, or -errno.
int CreateFreeFile(const std::string& path, std::string& created) {
  for (int n = 1; n <= kNamesPerSecond; ++n) {
    created = NthName(path, n);
    const int fd = ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) return -(errno != 0 ? errno : EIO);
  }
  return -EEXIST;
}

// Writes the whole buffer into a new file; errno on failure, and then no
// part of it is left behind (the lines stay for a later file).
int WriteNewFile(const std::string& path, const std::string& content) {
  std::string created;
  const int fd = CreateFreeFile(path, created);
  if (fd < 0) return -fd;
  int err = 0;
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = (n < 0 && errno != 0) ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // A full disk may only show itself at the close.
  if (::close(fd) != 0 && err == 0) err = errno != 0 ? errno : EIO;
  if (err != 0) ::unlink(created.c_str());
  return err;
}

std::string U32(uint32_t v) { return std::to_string(v); }

}  // namespace

void TTrafficLog::Add(uint32_t elapsedMs, std::string_view text) {
  char stamp[kStampDigits];
  PutStamp(elapsedMs, stamp);
  text_.append(stamp, kStampDigits).append(": ").append(text).append("\r\n");
  ++lines_;
}

void TTrafficLog::Clear() {
  // Lines that could not be written stay until a write gets them out.
  if (kept_) return;
  Discard();
}

bool TTrafficLog::WriteTo(const std::string& path, int& err) {
  err = WriteNewFile(path, text_);
  if (err != 0) {
    kept_ = true;
    return false;
  }
  Discard();
  return true;
}

void TTrafficLog::Discard() {
  text_.clear();
  lines_ = 0;
  kept_ = false;
}

std::string HexDump(const uint8_t* bytes, int32_t first, int32_t last) {
  if (first > last) return "No Data";
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(3 * (static_cast<std::size_t>(int64_t{last} - first) + 1));
  // 64-bit positions: a last of INT32_MAX must not wrap the loop.
  for (int64_t p = first; p <= last; ++p) {
    const uint8_t b = bytes[p - 1];
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
    text += ' ';
  }
  return text;
}

std::string LogStamp(uint32_t elapsedMs) {
  std::string stamp(kStampDigits, '0');
  PutStamp(elapsedMs, stamp.data());
  return stamp;
}

std::string LogFileName(const std::tm& localTime) {
  char name[32];
  std::snprintf(name, sizeof name, "%02d%02d%02d_%02d%02d%02d.log", localTime.tm_mday % 100,
                (localTime.tm_mon + 1) % 100, (localTime.tm_year + 1900) % 100, localTime.tm_hour % 100,
                localTime.tm_min % 100, localTime.tm_sec % 100);
  return name;
}

void TC1::LogLine(const std::string& text) {
  const uint32_t now = TickNow();
  uint32_t elapsed = 0;
  if (LogBase == 0) LogBase = now;
  else elapsed = now - LogBase;
  if (!Run.AdapterLog && !Run.CanLog) return;
  Log.Add(elapsed, text);
}

void TC1::FlushLog() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string path = Link->ExeDir + LogFileName(local);

  // Lines an earlier write could not get out are written even when this
  // run has both switches off.
  if (Run.AdapterLog || Run.CanLog || Log.HasKeptLines()) {
    int err = 0;
    const bool written = Log.WriteTo(path, err);
    Link->LogWriteError.store(written ? 0u : static_cast<uint32_t>(err), std::memory_order_relaxed);
    if (!written) {
      // The lines stay for the next flush; the failure shows in the error
      // field and, with the kept lines, in that next file.
      Link->OsError.store(static_cast<uint32_t>(err), std::memory_order_relaxed);
      LogLine("Log file not written: " + path + ": " + SystemMessage(static_cast<uint32_t>(err)));
    }
  }
  Log.Clear();
  LogBase = TickNow();
  LogLine("Continue " + Run.PortName + " Baud=" + U32(PortSettings.BaudRate) + "(" + U32(AskedLineBaud(Run)) + ") RTO=" + U32(Run.Rto) +
          " RTS=ON");
  LogLine(CanSpeedLine(Run));
  Link->Command.fetch_and(static_cast<uint16_t>(~cmdFlushLog), std::memory_order_acq_rel);
}
