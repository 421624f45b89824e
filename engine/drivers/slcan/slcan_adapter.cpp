#include "slcan_adapter.h"

#include <cerrno>
#include <ctime>
#include <optional>
#include <string_view>

#include "bus_frame.h"
#include "link_block.h"
#include "serial_line.h"
#include "slcan_protocol.h"
#include "slcan_receiver.h"
#include "tick.h"
#include "traffic_log.h"

namespace {

// How the adapter answers a frame.  Firmwares differ and say nothing of it,
// so the driver finds it out from the answer to the first frame.
enum class TSlcanReplies {
  Unknown,
  Queued,  // z or Z once queued, BEL when it cannot queue (USBtin, CANable 2)
  Done,    // a bare CR, BEL only for a malformed command (the first CANable firmware)
  None,    // nothing at all (CANtact)
};

// How long an answer may take, counted from the write, as for the command
// adapters' echo.
constexpr uint32_t kReplyWaitMs = 100;

// One read takes at most this much; a drain at most kDrainReads of them, so
// that an adapter that never stops sending cannot hold the worker.
constexpr uint32_t kReadChunk = 4096;
constexpr int kDrainReads = 64;

// While the run receives, the adapter's status flags (F) are asked once a
// second, and only while the schedule leaves the line idle for a while:
// never between a frame and its answer, and never when a frame is about to
// fall due.
constexpr uint32_t kStatusEveryMs = 1000;
constexpr long kStatusRoomNs = 5'000'000;
// Bytes came during an idle wait: the rest of their burst is given this
// long to come too, so that a busy bus costs one read a millisecond rather
// than one a line.
constexpr long kGatherNs = 1'000'000;

timespec MonotonicIn(long ns) {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  t.tv_nsec += ns;
  if (t.tv_nsec >= 1'000'000'000L) {
    t.tv_nsec -= 1'000'000'000L;
    ++t.tv_sec;
  }
  return t;
}

bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

class TSlcanAdapter : public TAdapterDriver {
 public:
  explicit TSlcanAdapter(const TDriverContext& context) : c_(context) {}

  void Open() override { OpenSerialLine(c_, kSlcanLineBaud, kSlcanLineFlags); }
  bool BringUp() override;
  bool SendFrame(const TCanFrame& frame) override;
  bool Receives() const override { return true; }
  void ShutDown() override;
  void Close() override;
  TLineWait WaitIdle(int wakeFd, const timespec& until, uint32_t& error) override;
  void LookAtBus() override {
    if (c_.Bus != nullptr && !c_.LineLost) Drain();
  }

 private:
  // The answer to a command: its line, or nothing within the bound (or the
  // line is gone: LineLost tells).
  std::optional<TSlcanLine> Command(const std::string& command);
  bool Write(const std::string& bytes);
  // The first answer line after sentAt within the bound; frames from the
  // bus are taken in on the way.  Text lines count only where asked (V's
  // version, F's flags).
  std::optional<TSlcanLine> Answer(uint32_t sentAt, bool takeText);
  // Whatever is waiting, or, with waitMs, the first bytes within it; false
  // when nothing came.
  bool ReadMore(uint32_t waitMs);
  // Takes in what came unasked: bus frames, and answers that came after
  // their bound.
  void Drain();
  // The lines already read, all of them.
  void TakeWaiting();
  // A line from the bus (a frame line, or one that is no classic frame), taken
  // in; false for any other.
  bool Heard(const TSlcanLine& line);
  void TakeLate(const TSlcanLine& line);
  // F: the adapter's status flags, for the run's status.
  void AskStatus();
  void AskStatusWhenDue(const timespec& until);
  // A short wait after bytes came: Readable while `until` is not reached.
  TLineWait Gather(int wakeFd, const timespec& until);
  void LogAnswer(const TSlcanLine& line);
  void Learn(TSlcanReplies replies);
  bool Refused(const std::optional<TSlcanLine>& answer, const std::string& command);

  TDriverContext c_;
  TSlcanLineReader reader_;
  TSlcanReceiver receiver_{c_};
  TSlcanReplies replies_ = TSlcanReplies::Unknown;
  int64_t readNs_ = 0;       // the wall clock at the last read that got bytes
  uint32_t statusAt_ = 0;    // the tick F was last asked at
  bool statusOff_ = false;   // the adapter does not answer F
};

std::string Bare(const std::string& command) { return command.substr(0, command.size() - 1); }

bool TSlcanAdapter::BringUp() {
  c_.Link.SetState(lsAdapterInit);
  if (c_.Run.AdapterLog) c_.LogLine("--- Start Init Adapter ---");
  replies_ = TSlcanReplies::Unknown;
  // Closes a channel that an earlier program left open.  A BEL (nothing
  // was open, or the rest of a command cut short went before it) or
  // silence is no error.
  Command("C\r");
  if (c_.LineLost) return false;
  // Every firmware answers V with its version, also one that answers no
  // frame: silence here is an adapter that is not there.
  if (!Command("V\r")) {
    if (!c_.LineLost) c_.Link.SetLinkError(leSlcanNoAnswer, PackCommand("V"));
    return false;
  }
  const std::optional<char> digit = SlcanRateDigit(c_.Run.CanBaud);
  if (!digit) {
    c_.Link.SetLinkError(leSlcanNoRate, c_.Run.CanBaud);
    return false;
  }
  const std::string rate = std::string("S") + *digit + kSlcanCr;
  c_.LogLine("SET: BAUD=" + std::to_string(c_.Run.CanBaud) + "b/s " + Bare(rate));
  if (Refused(Command(rate), rate)) return false;
  if (!c_.RunRequested()) return false;
  if (Refused(Command("O\r"), "O\r")) return false;
  statusOff_ = false;
  if (c_.Bus != nullptr) AskStatus();
  if (c_.LineLost) return false;
  if (c_.Run.AdapterLog) c_.LogLine("--- End Init Adapter ---");
  return true;
}

bool TSlcanAdapter::Refused(const std::optional<TSlcanLine>& answer, const std::string& command) {
  if (c_.LineLost) return true;
  if (!answer || answer->Kind != TSlcanLineKind::Refused) return false;
  c_.Link.SetLinkError(leSlcanRefused, PackCommand(Bare(command)));
  return true;
}

bool TSlcanAdapter::SendFrame(const TCanFrame& frame) {
  if (c_.LineLost || frame.Fd) return false;
  Drain();
  const std::string command = SlcanFrameCommand(frame.CanId, frame.Data, frame.Length);
  if (!Write(command)) return false;
  if (replies_ == TSlcanReplies::None) return true;
  const std::optional<TSlcanLine> answer = Answer(TickNow(), false);
  if (c_.LineLost) return false;
  if (!answer) {
    // The first frame without an answer: an adapter that answers none.
    if (replies_ == TSlcanReplies::Unknown) {
      Learn(TSlcanReplies::None);
      return true;
    }
    c_.Link.SetLinkError(leSlcanNoAnswer, PackCommand(command.substr(0, 1)));
    return false;
  }
  switch (answer->Kind) {
    case TSlcanLineKind::Queued:
      if (replies_ == TSlcanReplies::Unknown) Learn(TSlcanReplies::Queued);
      return true;
    case TSlcanLineKind::Done:
      if (replies_ == TSlcanReplies::Unknown) Learn(TSlcanReplies::Done);
      return true;
    default:
      // A BEL: not queued; the frame goes again when it is next due.
      c_.Link.SetLinkError(leSlcanFrameRefused);
      return false;
  }
}

void TSlcanAdapter::ShutDown() {
  if (c_.LineLost) return;
  // The error of the run stays: a refused O or frame is what the operator
  // must see after the run as well.
  Command("C\r");
  if (!c_.LineLost && c_.Run.AdapterLog) c_.LogLine("--- End Init Adapter ---");
}

void TSlcanAdapter::Close() {
  receiver_.EndAttempt();
  reader_.Clear();
  if (c_.Line.Port) c_.Line.Port->Close();
}

TLineWait TSlcanAdapter::WaitIdle(int wakeFd, const timespec& until, uint32_t& error) {
  // A run that receives wakes for the bus's frames, so that each is taken
  // in at about the moment it came; one that does not takes them in after
  // every wait (the transmit loop waits 20 ms at most).  Either way a busy
  // bus never fills the line's buffers, and frames from it never meet an
  // answer half read.
  const bool hearing = c_.Bus != nullptr;
  if (hearing) AskStatusWhenDue(until);
  for (;;) {
    TLineWait result = hearing ? c_.Line.Port->WaitInput(wakeFd, until) : c_.Line.Port->WaitIdle(wakeFd, until);
    // A run that answers what it hears takes each line as it comes.
    if (result == TLineWait::Readable && !c_.HearPromptly) result = Gather(wakeFd, until);
    if (result == TLineWait::Gone) {
      error = c_.Line.Port->LastError();
      return result;
    }
    Drain();
    if (c_.LineLost) {
      error = c_.Link.OsError();
      return TLineWait::Gone;
    }
    if (result != TLineWait::Readable) return result;
    // A frame read owes an answer: the wait ends for it.
    if (c_.WakeNow) return TLineWait::Woken;
  }
}

TLineWait TSlcanAdapter::Gather(int wakeFd, const timespec& until) {
  timespec soon = MonotonicIn(kGatherNs);
  const bool last = !Before(soon, until);
  if (last) soon = until;
  const TLineWait result = c_.Line.Port->WaitIdle(wakeFd, soon);
  return result == TLineWait::TimedOut && !last ? TLineWait::Readable : result;
}

void TSlcanAdapter::AskStatusWhenDue(const timespec& until) {
  if (statusOff_ || c_.LineLost || TickNow() - statusAt_ < kStatusEveryMs) return;
  if (Before(until, MonotonicIn(kStatusRoomNs))) return;
  AskStatus();
}

void TSlcanAdapter::AskStatus() {
  statusAt_ = TickNow();
  const std::optional<TSlcanLine> answer = Command("F\r");
  if (c_.LineLost) return;
  std::optional<uint8_t> flags;
  if (answer && answer->Kind == TSlcanLineKind::Text) {
    std::string_view content(answer->Bytes);
    if (!content.empty() && content.back() == kSlcanCr) content.remove_suffix(1);
    flags = ParseSlcanStatus(content);
  }
  if (flags) {
    receiver_.StatusFlags(*flags);
    return;
  }
  // Many firmwares know no F: no error, and not asked again.
  statusOff_ = true;
  c_.LogLine("slcan: the adapter does not tell its status flags (F); they are not asked again");
}

std::optional<TSlcanLine> TSlcanAdapter::Command(const std::string& command) {
  if (c_.LineLost) return std::nullopt;
  Drain();
  if (!Write(command)) return std::nullopt;
  return Answer(TickNow(), true);
}

bool TSlcanAdapter::Write(const std::string& bytes) {
  if (c_.Run.AdapterLog)
    c_.LogLine("TxD: " + HexDump(reinterpret_cast<const uint8_t*>(bytes.data()), 1, static_cast<int32_t>(bytes.size())));
  const auto size = static_cast<uint32_t>(bytes.size());
  uint32_t written = 0;
  if (!c_.Line.Port->Write(reinterpret_cast<const uint8_t*>(bytes.data()), size, written)) {
    const uint32_t err = c_.Line.Port->LastError();
    c_.Link.SetOsError(err != 0 ? err : static_cast<uint32_t>(EIO));
    c_.NoteLineLost(err);
    return false;
  }
  if (written < size) {
    c_.Link.SetLinkError(leTxdError);
    return false;
  }
  return true;
}

std::optional<TSlcanLine> TSlcanAdapter::Answer(uint32_t sentAt, bool takeText) {
  for (;;) {
    while (std::optional<TSlcanLine> line = reader_.Next()) {
      if (Heard(*line)) continue;
      LogAnswer(*line);
      if (line->Kind != TSlcanLineKind::Text || takeText) return line;
    }
    const uint32_t elapsed = TickNow() - sentAt;
    if (elapsed >= kReplyWaitMs || !ReadMore(kReplyWaitMs - elapsed)) return std::nullopt;
  }
}

bool TSlcanAdapter::ReadMore(uint32_t waitMs) {
  // Whatever is waiting at once; with a wait, the first bytes within it.
  TCommTimeouts& t = c_.Line.Timeouts;
  t.ReadIntervalTimeout = kMaxDword;
  t.ReadTotalTimeoutMultiplier = waitMs == 0 ? 0 : kMaxDword;
  t.ReadTotalTimeoutConstant = waitMs;
  if (!c_.Line.Port->SetTimeouts(t)) return false;
  uint8_t bytes[kReadChunk];
  uint32_t got = 0;
  if (!c_.Line.Port->Read(bytes, sizeof bytes, got)) {
    c_.NoteLineLost(c_.Line.Port->LastError());
    return false;
  }
  if (got == 0) return false;
  // The lines of one read share its moment.
  readNs_ = WallNowNs();
  reader_.Append(bytes, got);
  return true;
}

void TSlcanAdapter::Drain() {
  TakeWaiting();
  for (int i = 0; i < kDrainReads && !c_.LineLost && ReadMore(0); ++i) TakeWaiting();
}

void TSlcanAdapter::TakeWaiting() {
  while (std::optional<TSlcanLine> line = reader_.Next()) {
    if (Heard(*line)) continue;
    LogAnswer(*line);
    TakeLate(*line);
  }
}

bool TSlcanAdapter::Heard(const TSlcanLine& line) {
  if (line.Kind == TSlcanLineKind::Received) receiver_.Frame(line.Frame, readNs_);
  else if (line.Kind == TSlcanLineKind::BadFrame) receiver_.BadLine(line);
  else return false;
  return true;
}

void TSlcanAdapter::TakeLate(const TSlcanLine& line) {
  // An answer after its bound belongs to a command given up on.  Only an
  // adapter taken for one that answers no frame learns from it: it does.
  if (replies_ != TSlcanReplies::None) return;
  if (line.Kind == TSlcanLineKind::Queued) Learn(TSlcanReplies::Queued);
  else if (line.Kind == TSlcanLineKind::Done) Learn(TSlcanReplies::Done);
  else if (line.Kind == TSlcanLineKind::Refused) c_.Link.SetLinkError(leSlcanFrameRefused);
}

void TSlcanAdapter::LogAnswer(const TSlcanLine& line) {
  if (c_.Run.AdapterLog)
    c_.LogLine("RxD: " + HexDump(reinterpret_cast<const uint8_t*>(line.Bytes.data()), 1,
                                 static_cast<int32_t>(line.Bytes.size())));
}

void TSlcanAdapter::Learn(TSlcanReplies replies) {
  replies_ = replies;
  switch (replies) {
    case TSlcanReplies::Queued:
      c_.LogLine("slcan: frames are answered with z; each counts once the adapter has queued it");
      break;
    case TSlcanReplies::Done:
      c_.LogLine("slcan: frames are answered with CR; each counts once the adapter has taken it");
      break;
    case TSlcanReplies::None:
      c_.LogLine("slcan: frames are not answered; each counts once written to the adapter");
      break;
    case TSlcanReplies::Unknown: break;
  }
}

}  // namespace

std::unique_ptr<TAdapterDriver> MakeSlcanAdapter(const TDriverContext& context) {
  return std::make_unique<TSlcanAdapter>(context);
}

uint32_t PackCommand(std::string_view command) {
  uint32_t packed = 0;
  for (std::size_t i = 0; i < command.size() && i < 4; ++i)
    packed |= uint32_t{static_cast<unsigned char>(command[i])} << (8 * i);
  return packed;
}

std::string UnpackCommand(uint32_t argument) {
  std::string command;
  for (; argument != 0; argument >>= 8) command += static_cast<char>(argument & 0xFF);
  return command;
}
