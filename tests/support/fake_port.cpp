/*
 * Simulates a serial adapter in memory, with scripted replies and failures. Each FakePort passes
 * its calls to a FakeAdapter it may share with other ports, and the adapter's mutex_ guards the
 * script, the record and the queues. A write picks a reply and queues its bytes in received_, or
 * in late_ if they are to come after a delay; a read drains received_. Waiting for late bytes
 * moves the tick offset forward instead of sleeping. Writes are recorded as frames, other calls in
 * calls_.
 */
#include "fake_port.h"

#include <algorithm>

#include "tick.h"

// --- FakeAdapter: script.

void FakeAdapter::OnCode(uint8_t code, FakeReply reply, int times) {
  std::lock_guard lock(mutex_);
  // Rules for one code queue up: the first answers until its times are used up, then the next. One
  // set to kAlways is never used up and hides those behind it.
  rules_[code].push_back({std::move(reply), times});
}

void FakeAdapter::SetDefaultReply(FakeReply reply) {
  std::lock_guard lock(mutex_);
  default_ = std::move(reply);
}

void FakeAdapter::SetResponder(Responder responder) {
  std::lock_guard lock(mutex_);
  responder_ = std::move(responder);
}

void FakeAdapter::OnFrame(FrameHook hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

void FakeAdapter::Serve(const std::vector<uint8_t>& bytes) {
  std::lock_guard lock(mutex_);
  // Queued behind whatever is still unread, without any write to prompt it.
  received_.insert(received_.end(), bytes.begin(), bytes.end());
}

void FakeAdapter::FailCall(FakeCallKind kind, uint32_t err, int times) {
  std::lock_guard lock(mutex_);
  // Replaces a failure already scripted for this kind, including its remaining count. err should
  // be nonzero, as 0 means success to the callers.
  failures_[kind] = {err, times};
}

void FakeAdapter::SetSettings(const TPortSettings& settings) {
  std::lock_guard lock(mutex_);
  settings_ = settings;
}

// --- FakeAdapter: record.

std::vector<FakeCall> FakeAdapter::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<FakeCall> FakeAdapter::CallsOf(FakeCallKind kind) const {
  std::lock_guard lock(mutex_);
  std::vector<FakeCall> out;
  std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(out),
               [kind](const FakeCall& c) { return c.Kind == kind; });
  return out;
}

std::vector<FakeFrame> FakeAdapter::Frames() const {
  std::lock_guard lock(mutex_);
  return frames_;
}

std::vector<uint8_t> FakeAdapter::Codes() const {
  std::lock_guard lock(mutex_);
  std::vector<uint8_t> codes;
  // An empty frame counts as code 0, which keeps the positions in step with Frames.
  for (const FakeFrame& f : frames_) codes.push_back(f.Bytes.empty() ? 0 : f.Bytes[0]);
  return codes;
}

std::size_t FakeAdapter::FrameCount() const {
  std::lock_guard lock(mutex_);
  return frames_.size();
}

std::size_t FakeAdapter::Waiting() const {
  std::lock_guard lock(mutex_);
  // Late bytes are not counted until a read has waited for them.
  return received_.size();
}

TPortSettings FakeAdapter::Settings() const {
  std::lock_guard lock(mutex_);
  return settings_;
}

// --- FakeAdapter: the far end.

uint32_t FakeAdapter::TakeFailure(FakeCallKind kind) {
  // Callers hold mutex_ already, as they do for TakeReply and AwaitLate.
  const auto it = failures_.find(kind);
  if (it == failures_.end()) return 0;
  const uint32_t err = it->second.Err;
  // With Times 2, the first call leaves 1 and the second reaches 0 and erases the entry, so the
  // third call succeeds.
  if (it->second.Times != kAlways && --it->second.Times <= 0) failures_.erase(it);
  return err;
}

FakeReply FakeAdapter::TakeReply(const std::vector<uint8_t>& frame) {
  if (responder_) {
    // The responder has the first say, and nullopt passes the frame on to the rules. It runs with
    // mutex_ held, unlike the frame hook.
    if (std::optional<FakeReply> reply = responder_(frame)) return *reply;
  }
  const auto it = frame.empty() ? rules_.end() : rules_.find(frame[0]);
  // A code whose rules are used up keeps an empty queue and falls back to the default, as does an
  // empty frame.
  if (it == rules_.end() || it->second.empty()) return default_;
  Rule& rule = it->second.front();
  // Copied before pop_front destroys the rule.
  FakeReply reply = rule.Reply;
  if (rule.Times != kAlways && --rule.Times <= 0) it->second.pop_front();
  return reply;
}

void FakeAdapter::Record(const FakeCall& call) {
  if (call.Kind != FakeCallKind::Read && call.Kind != FakeCallKind::Write) calls_.push_back(call);
}

bool FakeAdapter::Write(const uint8_t* buffer, uint32_t count, uint32_t& written, uint32_t& err) {
  FakeFrame frame;
  FrameHook hook;
  {
    std::lock_guard lock(mutex_);
    frame.Bytes.assign(buffer, buffer + count);
    frame.Baud = settings_.BaudRate;
    frame.Tick = TickNow();
    err = TakeFailure(FakeCallKind::Write);
    // A failure set by FailCall uses up no reply, so the rule is still there for a retry.
    const FakeReply reply = err != 0 ? FakeReply::Silent() : TakeReply(frame.Bytes);
    if (err == 0) err = reply.WriteErrno;
    frame.Failed = err != 0;
    // A short write of 8 bytes reports 7 and still returns true.
    frame.Written = frame.Failed ? 0 : (reply.ShortWrite && count > 0 ? count - 1 : count);
    // A failed or short write brings no answer at all. Otherwise the Before bytes are read ahead
    // of the echo, and the Later ones after their delay.
    if (!frame.Failed && !reply.ShortWrite) {
      for (const auto& bytes : reply.Before) received_.insert(received_.end(), bytes.begin(), bytes.end());
      if (reply.Echo) received_.insert(received_.end(), frame.Bytes.begin(), frame.Bytes.end());
      late_.insert(late_.end(), reply.Later.begin(), reply.Later.end());
    }
    // Failed writes are recorded too, so Codes and FrameCount include them.
    frames_.push_back(frame);
    // The hook is copied under the lock but runs after its release, so that it can call the
    // adapter itself, for instance Serve.
    hook = hook_;
  }
  written = frame.Written;
  if (hook) hook(frame);
  return !frame.Failed;
}

bool FakeAdapter::Read(uint8_t* buffer, uint32_t count, uint32_t& got, uint32_t& err) {
  std::lock_guard lock(mutex_);
  got = 0;
  err = TakeFailure(FakeCallKind::Read);
  if (err != 0) return false;
  // Time moves only when nothing is waiting. If nothing arrives either, the read succeeds with got
  // at 0, like a timeout.
  if (received_.empty()) AwaitLate();
  while (got < count && !received_.empty()) {
    buffer[got++] = received_.front();
    received_.pop_front();
  }
  return true;
}

// With a read wait of 100 and AfterMs 250, two reads come back empty, leaving 150 and then 50; the
// third moves the clock by 50 and delivers. Only the front entry counts down, so each delay runs
// from the delivery before it.
void FakeAdapter::AwaitLate() {
  if (late_.empty()) return;
  FakeLateBytes& next = late_.front();
  if (next.AfterMs > readWaitMs_) {
    // The read times out first; the bytes are that much nearer.
    AdvanceTickOffset(readWaitMs_);
    next.AfterMs -= readWaitMs_;
    return;
  }
  AdvanceTickOffset(next.AfterMs);
  received_.insert(received_.end(), next.Bytes.begin(), next.Bytes.end());
  late_.pop_front();
}

// --- FakePort.

namespace {

FakeCall CallOf(FakeCallKind kind) {
  FakeCall call;
  call.Kind = kind;
  return call;
}

}  // namespace

FakePort::FakePort(std::shared_ptr<FakeAdapter> adapter) : adapter_(std::move(adapter)) {}

// The common path of the calls other than Read and Write. A scripted failure leaves the adapter's
// state and the caller's stateOut untouched.
bool FakePort::Do(FakeCall call, TPortSettings* stateOut) {
  std::lock_guard lock(adapter_->mutex_);
  const uint32_t err = adapter_->TakeFailure(call.Kind);
  call.Ok = err == 0;
  if (call.Ok) {
    switch (call.Kind) {
      case FakeCallKind::Purge:
        adapter_->received_.clear();
        // Replies still on their way go as well, so they can't turn up after the purge.
        adapter_->late_.clear();
        break;
      case FakeCallKind::SetTimeouts: adapter_->readWaitMs_ = call.Timeouts.ReadTotalTimeoutConstant; break;
      case FakeCallKind::GetState:
        call.Settings = adapter_->settings_;
        if (stateOut) *stateOut = call.Settings;
        break;
      case FakeCallKind::SetState: adapter_->settings_ = call.Settings; break;
      default: break;
    }
  }
  // Recorded last, so that the entry carries the outcome and the settings GetState returned.
  adapter_->Record(call);
  // A success keeps the earlier error, except that a successful Open clears it.
  lastError_ = call.Ok ? (call.Kind == FakeCallKind::Open ? 0 : lastError_) : err;
  return call.Ok;
}

bool FakePort::Open(const std::string& portName) {
  FakeCall call = CallOf(FakeCallKind::Open);
  call.PortName = portName;
  return Do(call);
}

bool FakePort::Purge() { return Do(CallOf(FakeCallKind::Purge)); }

bool FakePort::SetEventMask(uint32_t mask) {
  FakeCall call = CallOf(FakeCallKind::SetEventMask);
  call.Mask = mask;
  return Do(call);
}

bool FakePort::GetState(TPortSettings& settings) {
  FakeCall call = CallOf(FakeCallKind::GetState);
  return Do(call, &settings);
}

bool FakePort::SetState(const TPortSettings& settings) {
  FakeCall call = CallOf(FakeCallKind::SetState);
  call.Settings = settings;
  return Do(call);
}

bool FakePort::Escape(TLineFunction function) {
  FakeCall call = CallOf(FakeCallKind::Escape);
  call.Function = function;
  return Do(call);
}

bool FakePort::SetTimeouts(const TCommTimeouts& timeouts) {
  FakeCall call = CallOf(FakeCallKind::SetTimeouts);
  call.Timeouts = timeouts;
  return Do(call);
}

bool FakePort::Read(uint8_t* buffer, uint32_t count, uint32_t& got) {
  uint32_t err = 0;
  const bool ok = adapter_->Read(buffer, count, got, err);
  if (!ok) lastError_ = err;
  return ok;
}

bool FakePort::Write(const uint8_t* buffer, uint32_t count, uint32_t& written) {
  uint32_t err = 0;
  const bool ok = adapter_->Write(buffer, count, written, err);
  if (!ok) lastError_ = err;
  return ok;
}

// Unread bytes and settings stay in the adapter for the next port that uses it.
void FakePort::Close() { Do(CallOf(FakeCallKind::Close)); }

TPortFactory FakePortFactory(std::shared_ptr<FakeAdapter> adapter) {
  // Each call makes a new port with its own last error on the same adapter, which the captured
  // pointer keeps alive.
  return [adapter] { return std::make_unique<FakePort>(adapter); };
}
