#pragma once
// A scripted serial line for tests: no device and no real time.
//
// FakeAdapter plays the far end of the line and keeps the record of what
// the worker did to the port; FakePort is the ISerialPort the worker holds.
// Ports made on one adapter share its script, record and receive buffer, so
// a test keeps the adapter while the worker opens and drops ports:
//
//   auto adapter = std::make_shared<FakeAdapter>();
//   adapter->OnCode(0x53, FakeReply::Silent(), 1);   // the next 53h goes unanswered
//   worker->Port = std::make_unique<FakePort>(adapter);
//   // or: worker->PortFactory = FakePortFactory(adapter);
//   ... run ...
//   EXPECT_EQ(adapter->Codes(), (std::vector<uint8_t>{0x52, 0x55, 0x53}));
//
// Answers: every written frame is answered by the rule that applies to it
// (the responder, else the next rule queued for its code, else the default,
// which echoes the frame).  A reply's bytes go into the receive buffer at
// once; Read hands out whatever is waiting and returns true with 0 bytes
// when nothing is, so a silent adapter costs no wall time.  Bytes scripted
// to come late pass time on the tick instead: a read that waits for them
// moves the tick on by their delay, or by its own wait when that is shorter.
//
// Every member may be called from any thread: the worker may run on its
// own thread while the test scripts and reads the record.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "serial_port.h"

enum class FakeCallKind { Open, Purge, SetEventMask, GetState, SetState, Escape, SetTimeouts, Read, Write, Close };

// One call on the port, as recorded.  Reads and writes are not recorded
// here (a write is a FakeFrame); Read and Write can still be made to fail.
struct FakeCall {
  FakeCallKind Kind = FakeCallKind::Open;
  bool Ok = true;             // what the call returned
  std::string PortName;       // Open
  uint32_t Mask = 0;          // SetEventMask
  TLineFunction Function{};   // Escape
  TPortSettings Settings{};   // GetState: as reported; SetState: as given
  TCommTimeouts Timeouts{};   // SetTimeouts: as given
};

// One Write call.
struct FakeFrame {
  std::vector<uint8_t> Bytes;  // as handed to Write
  uint32_t Baud = 0;           // the line's baud rate (last SetState) at the write
  uint32_t Tick = 0;           // TickNow() at the write
  uint32_t Written = 0;        // the count Write reported
  bool Failed = false;         // Write returned false
};

// Bytes that come some milliseconds after the bytes before them.
struct FakeLateBytes {
  uint32_t AfterMs = 0;
  std::vector<uint8_t> Bytes;
};

// How the adapter answers one command frame.
struct FakeReply {
  std::vector<std::vector<uint8_t>> Before;  // raw frames served first, in order
  bool Echo = true;                          // then the command frame itself
  std::vector<FakeLateBytes> Later;          // then these, each after its delay
  bool ShortWrite = false;                   // Write reports one byte fewer; nothing is served
  uint32_t WriteErrno = 0;                   // Write fails with this errno; nothing is served

  static FakeReply EchoBack() { return {}; }
  static FakeReply Silent() {
    FakeReply r;
    r.Echo = false;
    return r;
  }
  // Serves the given frames (e.g. replies with other codes, or a code-0
  // frame), and the echo after them if thenEcho.
  static FakeReply Frames(std::vector<std::vector<uint8_t>> frames, bool thenEcho = false) {
    FakeReply r;
    r.Before = std::move(frames);
    r.Echo = thenEcho;
    return r;
  }
  static FakeReply ShortWritten() {
    FakeReply r;
    r.ShortWrite = true;
    return r;
  }
  static FakeReply WriteFails(uint32_t err) {
    FakeReply r;
    r.WriteErrno = err;
    return r;
  }
  // Serves first at once, then each piece of later after its delay.
  static FakeReply Trickle(std::vector<uint8_t> first, std::vector<FakeLateBytes> later) {
    FakeReply r = Frames({std::move(first)});
    r.Later = std::move(later);
    return r;
  }
};

class FakeAdapter {
 public:
  static constexpr int kAlways = -1;

  using Responder = std::function<std::optional<FakeReply>(const std::vector<uint8_t>& frame)>;
  using FrameHook = std::function<void(const FakeFrame& frame)>;

  // --- Script.
  // Queues a rule for frames with this code byte: it answers the next
  // `times` of them (kAlways: all from then on, so later rules for the code
  // are never reached).  Rules of one code are used in the order queued.
  void OnCode(uint8_t code, FakeReply reply, int times = kAlways);
  // The answer for frames that no rule covers (at first: the echo).
  void SetDefaultReply(FakeReply reply);
  // Asked first for every frame; nullopt leaves the frame to the rules.
  void SetResponder(Responder responder);
  // Called after every write, on the writing thread, outside the adapter's
  // lock, before Write returns: the place to store Stop into a link block
  // after the n-th frame, say.
  void OnFrame(FrameHook hook);
  // Bytes into the receive buffer now, as if the adapter had sent them.
  void Serve(const std::vector<uint8_t>& bytes);
  // The next `times` calls of this kind fail with err (LastError()).
  void FailCall(FakeCallKind kind, uint32_t err, int times = kAlways);
  void FailOpen(uint32_t err, int times = kAlways) { FailCall(FakeCallKind::Open, err, times); }
  // The line's current settings, as GetState reports them; SetState
  // replaces them.  At first: 9600 baud, 8 data bits, Flags 0.
  void SetSettings(const TPortSettings& settings);

  // --- Record.
  std::vector<FakeCall> Calls() const;
  std::vector<FakeCall> CallsOf(FakeCallKind kind) const;
  std::vector<FakeFrame> Frames() const;
  std::vector<uint8_t> Codes() const;  // code byte of every written frame
  std::size_t FrameCount() const;
  std::size_t Waiting() const;         // bytes in the receive buffer
  TPortSettings Settings() const;

 private:
  friend class FakePort;
  struct Rule {
    FakeReply Reply;
    int Times;
  };
  struct Failure {
    uint32_t Err;
    int Times;
  };

  // Under the lock: the errno of a scripted failure of this call, or 0.
  uint32_t TakeFailure(FakeCallKind kind);
  FakeReply TakeReply(const std::vector<uint8_t>& frame);
  void Record(const FakeCall& call);
  bool Write(const uint8_t* buffer, uint32_t count, uint32_t& written, uint32_t& err);
  bool Read(uint8_t* buffer, uint32_t count, uint32_t& got, uint32_t& err);
  // Under the lock: a read finds nothing waiting and waits for late bytes.
  void AwaitLate();

  mutable std::mutex mutex_;
  std::map<uint8_t, std::deque<Rule>> rules_;
  FakeReply default_;
  Responder responder_;
  FrameHook hook_;
  std::map<FakeCallKind, Failure> failures_;
  TPortSettings settings_{9600, 8, 0, 0, 0};
  std::deque<uint8_t> received_;
  std::deque<FakeLateBytes> late_;  // not yet come
  uint32_t readWaitMs_ = 100;       // the read time-out last applied
  std::vector<FakeCall> calls_;
  std::vector<FakeFrame> frames_;
};

class FakePort : public ISerialPort {
 public:
  explicit FakePort(std::shared_ptr<FakeAdapter> adapter);

  bool Open(const std::string& portName) override;
  bool Purge() override;  // also empties the receive buffer
  bool SetEventMask(uint32_t mask) override;
  bool GetState(TPortSettings& settings) override;
  bool SetState(const TPortSettings& settings) override;
  bool Escape(TLineFunction function) override;
  bool SetTimeouts(const TCommTimeouts& timeouts) override;
  bool Read(uint8_t* buffer, uint32_t count, uint32_t& got) override;
  bool Write(const uint8_t* buffer, uint32_t count, uint32_t& written) override;
  void Close() override;
  uint32_t LastError() const override { return lastError_; }

  FakeAdapter& Adapter() { return *adapter_; }

 private:
  // Records the call; on a scripted failure keeps its errno and returns
  // false (GetState then leaves *stateOut as it was, as a real port does).
  bool Do(FakeCall call, TPortSettings* stateOut = nullptr);

  std::shared_ptr<FakeAdapter> adapter_;
  uint32_t lastError_ = 0;
};

// A port factory whose ports all play the given adapter.
TPortFactory FakePortFactory(std::shared_ptr<FakeAdapter> adapter);
