// The worker's logs: the traffic log's lines, stamped against the run's
// time base and written out at every flush; and the CAN log (CLOG), each
// frame the adapter confirmed in the form the run asks for.  The program's
// own form is a line among the adapter log's; the field's formats are a
// file of their own (frame_log.h).

#include "worker.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "bus_load.h"
#include "can_id.h"
#include "driver_factory.h"
#include "log_format.h"
#include "new_file.h"
#include "os_message.h"
#include "tick.h"

namespace {

std::string U32(uint32_t v) { return std::to_string(v); }

// The line that opens the next file names the port as the attempt's open
// did: a SocketCAN interface has no serial line, so no line rate, read
// time-out or RTS.
std::string ContinueLine(const TRunParams& run, const TPortSettings& settings) {
  if (run.AdapterKind == akSocketCan) return "Continue " + run.PortName + " SocketCAN";
  return "Continue " + run.PortName + " Baud=" + U32(settings.BaudRate) + "(" + U32(AskedLineBaud(run)) +
         ") RTO=" + U32(run.Rto) + " RTS=ON";
}

// "TxD(CAN11|29): XXXXXXXX: " and the data bytes, as they went out; an FD
// frame says so in place of CAN, and BRS when its data phase switched:
// "TxD(FD11 BRS): XXXXXXXX: " and all its bytes.  A frame heard on the bus
// in the same form after "RxD(", with ESI for an FD frame whose sender was
// error passive and LOCAL for another program's of this machine; a remote
// frame "RxD(RTR11): XXXXXXXX: DLC n"; an error frame
// "RxD(ERR): XXXXXXXX: " (its class word), its eight bytes and its
// classes by name.
std::string CanFrameLogText(const TCanFrame& frame, const char* direction = "TxD", uint8_t marks = 0) {
  const char* kind = (marks & kBusRemote) ? "RTR" : frame.Fd ? "FD" : "CAN";
  char head[64];
  std::snprintf(head, sizeof head, "%s(%s%s%s%s%s): %08X: ", direction, kind, IsExtendedId(frame.CanId) ? "29" : "11",
                frame.Fd && frame.Brs ? " BRS" : "", frame.Fd && (marks & kBusEsi) ? " ESI" : "",
                (marks & kBusLocal) ? " LOCAL" : "", static_cast<unsigned>(frame.CanId & 0x7FFFFFFFu));
  if (marks & kBusRemote) return head + ("DLC " + std::to_string(frame.Length));
  return head + HexDump(frame.Data, 1, frame.Length);
}

std::string HeardFrameLogText(const TBusFrame& heard) {
  if ((heard.Marks & kBusError) == 0) return CanFrameLogText(heard.Frame, "RxD", heard.Marks);
  char head[32];
  std::snprintf(head, sizeof head, "RxD(ERR): %08X: ", static_cast<unsigned>(heard.ErrorClass));
  // The dump ends in a blank, and the names follow it.
  std::string text = head + HexDump(heard.Frame.Data, 1, kMaxClassicLength);
  const std::size_t names = text.size();
  for (int c = 0; c < kErrorClasses; ++c)
    if ((heard.ErrorClass >> c) & 1u) text.append(text.size() == names ? "" : " ").append(ErrorClassName(c));
  return text;
}

// A moment of the past, on both clocks: the frame's on the wall clock, and
// as far before now on the monotonic clock.
TLogMoment MomentOf(int64_t wallNs) {
  TLogMoment m = LogMomentNow();
  const int64_t back = (int64_t{m.Wall.tv_sec} * 1000000000LL + m.Wall.tv_nsec) - wallNs;
  m.Wall = {static_cast<time_t>(wallNs / 1000000000LL), static_cast<long>(wallNs % 1000000000LL)};
  int64_t mono = int64_t{m.Mono.tv_sec} * 1000000000LL + m.Mono.tv_nsec - back;
  m.Mono = {static_cast<time_t>(mono / 1000000000LL), static_cast<long>(mono % 1000000000LL)};
  return m;
}

}  // namespace

bool TC1::TextLogOn() const { return Run.AdapterLog || (Run.CanLog && Run.LogFormat == TLogFormat::Pellarin); }

bool TC1::FrameLogOn() const { return Run.CanLog && Run.LogFormat != TLogFormat::Pellarin; }

void TC1::LogCanFrame(const TCanFrame& frame) {
  // The moment the frame is counted is the moment it is logged at.
  if (Run.LogFormat == TLogFormat::Pellarin) LogLine(CanFrameLogText(frame));
  else FrameLog.Add(frame, LogMomentNow(), FrameTimingOf(frame));
}

void TC1::LogHeardFrame(const TBusFrame& frame) {
  if (Run.LogFormat == TLogFormat::Pellarin) LogLine(HeardFrameLogText(frame));
  else FrameLog.Add(frame, MomentOf(frame.WallNs), FrameTimingOf(frame.Frame));
}

// ASC's CANFD lines and BLF's objects of either kind carry a frame's bits
// and its time on the bus.
TFrameTiming TC1::FrameTimingOf(const TCanFrame& frame) const {
  const bool wanted = Run.LogFormat == TLogFormat::Blf || (frame.Fd && Run.LogFormat == TLogFormat::Asc);
  if (!wanted) return {};
  TFrameTiming timing;
  double nominalBits = 0;
  if (frame.Fd) {
    const TFdFrameBits bits = FdFrameBits(frame.CanId, frame.Data, frame.Length, frame.Brs);
    timing.Bits = bits.Nominal + bits.Data;
    nominalBits = BitsAtNominalRate(bits, Run.CanBaud, Run.DataBaud);
  } else {
    timing.Bits = ExactFrameBits(frame.CanId, frame.Data, frame.Length);
    nominalBits = timing.Bits;
  }
  if (Run.CanBaud != 0) timing.Nanos = static_cast<uint32_t>(std::lround(nominalBits * 1e9 / Run.CanBaud));
  return timing;
}

void TC1::BeginFrameLog() { FrameLog.Begin(Run.LogFormat, Run.PortName, LogMomentNow()); }

void TC1::LogLine(const std::string& text) {
  const uint32_t now = TickNow();
  uint32_t elapsed = 0;
  if (LogBase == 0) LogBase = now;
  else elapsed = now - LogBase;
  if (!TextLogOn()) return;
  Log.Add(elapsed, text);
}

void TC1::FlushLog() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);

  // Lines an earlier write could not get out are written even when this
  // run has both switches off.  The adapter log and the CAN log of its own
  // share the flush's name, each with its ending, created together so
  // that neither takes the other's.
  const bool textLog = TextLogOn() || Log.HasKeptLines();
  const bool frameLog = FrameLogOn() || FrameLog.HasKeptLines();
  std::vector<TNewFile> files;
  if (textLog) files.emplace_back(LogFormatExtension(TLogFormat::Pellarin));
  if (frameLog) files.emplace_back(FrameLog.Ending());
  if (!files.empty()) CreateNewFiles(Link->ExeDir + LogFileStem(local), LogFileEndings(), files);
  TNewFile* textFile = textLog ? &files.front() : nullptr;
  TNewFile* frameFile = frameLog ? &files.back() : nullptr;

  int textErr = 0, frameErr = 0;
  if (textFile && !Log.WriteTo(*textFile, textErr)) {
    // The lines stay for the next flush; the failure shows in the error
    // field and, with the kept lines, in that next file.
    Link->OsError.store(static_cast<uint32_t>(textErr), std::memory_order_relaxed);
    LogLine("Log file not written: " + textFile->Path + ": " + SystemMessage(static_cast<uint32_t>(textErr)));
  }
  if (frameFile && !FrameLog.WriteTo(*frameFile, frameErr))
    Link->OsError.store(static_cast<uint32_t>(frameErr), std::memory_order_relaxed);
  if (textLog || frameLog)
    Link->LogWriteError.store(static_cast<uint32_t>(textErr != 0 ? textErr : frameErr), std::memory_order_relaxed);
  Log.Clear();
  LogBase = TickNow();
  BeginFrameLog();
  if (frameErr != 0)
    LogLine("Log file not written: " + frameFile->Path + ": " + SystemMessage(static_cast<uint32_t>(frameErr)));
  LogLine(ContinueLine(Run, PortSettings));
  LogLine(CanSpeedLine(Run));
  Link->Command.fetch_and(static_cast<uint16_t>(~cmdFlushLog), std::memory_order_acq_rel);
}
