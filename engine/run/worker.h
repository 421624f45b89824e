#pragma once
// The worker thread: everything between Start and Stop runs here.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "adapter_driver.h"
#include "answer_queue.h"
#include "driver_context.h"
#include "frame_content.h"
#include "frame_log.h"
#include "link_block.h"
#include "receive_record.h"
#include "serial_port.h"
#include "traffic_log.h"
#include "trigger_record.h"
#include "wake_margin.h"

// The worker thread's name (at most 15 characters), as /proc/<pid>/task/*/comm shows it.
inline constexpr const char* kWorkerThreadName = "pellarin worker";

class TC1 {
 public:
  // Created suspended: the owner sets Link (and, in tests, PortFactory),
  // then calls Resume.  A resumed worker frees itself when Execute returns;
  // one that was never resumed is deleted by its owner.
  explicit TC1(bool createSuspended = true);
  ~TC1();
  TC1(const TC1&) = delete;
  TC1& operator=(const TC1&) = delete;

  void Resume();

  TLinkBlock* Link = nullptr;
  // What the runs hear of the bus; null: they hear nothing, as before
  // receiving was there (a test, a benchmark).  Set with Link.
  TReceiveRecord* Receive = nullptr;
  // What makes frames answer or follow what the runs hear; null: none does
  // (a test, a benchmark).  Set with Link.
  TTriggerRecord* Triggers = nullptr;
  TPortFactory PortFactory = MakeSystemSerialPort;
  // How early the transmit loop wakes for its next frame when it sleeps
  // between frames (unless the run asks for precise timing: it spins).
  TWakeMargin WakeMargin;

  // --- The thread body and the link run.
  void Execute();
  void RunLink();
  // True while the run taken up by RunLink is still wanted: cmdRun or
  // cmdFlushLog is set and no later Start has replaced it.
  // (Inline: the transmit loop asks it once a pass.)
  bool RunWanted() const {
    const uint16_t word = Link->Command.load(std::memory_order_acquire);
    return (word & (cmdRun | cmdFlushLog)) != 0 && Link->StartSerial.load(std::memory_order_acquire) == Run.Serial;
  }
  // True while cmdRun is set for the run under way (no later Start).
  bool RunRequested() const;
  void RunAttempts();
  void EndAttempt();
  void ClearRunBits();

  // --- The adapter of the run's kind, behind one seam.
  // Opens the line through a new driver for the run's adapter kind.
  void OpenPort();
  // Gives the line back and drops the driver.
  void ClosePort();
  // The driver of this attempt; one for the run's kind is made when none is.
  TAdapterDriver& Adapter();
  std::unique_ptr<TAdapterDriver> Driver;
  // What a driver is given of this worker: its run, the link block's
  // fields it reports through, the log, the port state, the run's facts.
  TDriverContext DriverContext();

  // --- Bring-up and shut-down: the driver's steps, then every slot's
  // schedule and count start afresh.
  bool InitAdapter();
  void ShutdownAdapter();

  // --- Periodic transmit scheduler.
  void TransmitLoop();

  // What the scheduler keeps of each slot (worker thread only).
  struct TSlotWork {
    TFrameContent Frame;   // the frame as last taken from the slot
    TCanFrame Wire;        // Frame as it goes on the wire, before its rules
    bool Known = false;    // Frame holds a consistent copy
    uint32_t Version = 0;  // the slot's Version that copy was taken at
    int32_t Counter = -1;  // the counter value of the next frame; -1: its MIN
    // The slot's SentData hold Wire's bytes: a frame without rules sends
    // the same bytes until the window rewrites it.
    bool SentStored = false;
  };
  // Sleeps until the tick dueTick (when anyDue) or until the window rings,
  // watching the line for a hang-up meanwhile.
  void WaitForDue(bool anyDue, uint32_t dueTick);
  // Takes the slot's frame afresh when the window has rewritten it.
  void RefreshSlot(const TMessageSlot& slot, TSlotWork& work);
  // One frame of slot k on the wire, what it follows, its counter and
  // checksum put in; true when the adapter echoed it.
  bool SendSlot(int k);
  // The frame's sending through the driver, and what follows from its
  // confirmation or its failure.  varies: the bytes differ from one frame
  // to the next (rules, following), so each confirmed frame's are kept.
  bool SendWire(TMessageSlot& slot, TSlotWork& work, const TCanFrame& wire, uint8_t counter, bool varies);
  std::array<TSlotWork, 256> Slots;
  // The tick read at the start of the transmit loop's pass, which the
  // driver is given rather than reading the clock again for each frame.
  uint32_t PassTick = 0;

  // --- Frames that answer what the run hears, follow it, or wait for an
  // identifier's silence; frames sent on request (worker_triggers.cpp).
  struct TTriggerWork {
    TTriggerSettings Settings;
    bool Known = false;
    uint32_t Version = 0;
    uint64_t SendAskSeen = 0;
    uint32_t Burst = 0;          // sends asked for, still to go
    bool BurstBegun = false;     // the first of them went
    uint32_t LastHeard = 0;      // Absent: the tick its identifier was last heard
    TAnswerQueue Answers;        // the ticks of the answers owed
    uint32_t CostVersion = ~0u;  // the slot's Version that Cost is for
    uint32_t Cost = 0;           // an answer's bits at the nominal rate, at worst
    // The rotation plans the slot itself: a send asked for, or a trigger.
    bool Special() const { return Burst != 0 || Settings.Trigger.Kind != TTriggerKind::None; }
  };
  // The last frame heard of an identifier that a frame follows.
  struct TFollowSource {
    uint32_t Id = 0;  // NormalId
    bool Known = false;
    uint8_t Length = 0;
    uint8_t Data[kMaxFdLength] = {};
  };
  // At each Start: the triggers' settings taken up afresh.
  void BeginTriggers();
  // At the transmit loop's start and end: answers owed begin afresh.
  void EnterTriggers();
  void LeaveTriggers();
  // A bring-up that counts afresh clears the triggers not answered too.
  void ClearUnanswered();
  // Takes up what the window changed, when anything did.  Once a pass.
  void PollTriggers() {
    if (Triggers != nullptr && Triggers->Edits.load(std::memory_order_acquire) != TriggerEdits) RefreshTriggers();
  }
  void RefreshTriggers();
  // A frame the driver heard: sets triggers off, breaks silences, and is
  // kept where frames follow it.
  void HearTriggers(const TBusFrame& heard);
  // An answer of slot k at tick due, within the answers' share of the bus.
  void OweAnswer(int k, uint32_t due, uint32_t now);
  // Whether an answer is due now, and sends the earliest one.
  bool AnswerDue(uint32_t now) const {
    return AnswersOwed != 0 && !TickBefore(now, EarliestAnswer);
  }
  void SendAnswer(uint32_t now);
  // EarliestAnswer from the queues as they stand.
  void FindEarliestAnswer();
  // The rotation's look at a special slot: true to send it now; false with
  // its next due tick in due (when hasDue).
  bool PlanSpecial(int k, const TMessageSlot& slot, uint32_t now, uint32_t& due, bool& hasDue);
  // While the loop spins (the last stretch before a frame, precise timing):
  // what the bus brought, taken in without waiting, where a frame heard may
  // owe an answer.
  void LookWhileSpinning() {
    if (HearPromptly && Hearing) Driver->LookAtBus();
  }
  // Before a frame of the rotation goes: what the bus brought, taken in, and
  // an answer it owes sent first (true).
  bool AnswerFirst(uint32_t now) {
    if (!HearPromptly || !Hearing) return false;
    Driver->LookAtBus();
    if (!AnswerDue(now)) return false;
    SendAnswer(now);
    return true;
  }
  // The bytes slot k's frame follows put into wire.
  void ApplyFollows(int k, TCanFrame& wire) const;
  std::array<TTriggerWork, 256> TriggerSlots;
  std::vector<uint8_t> Armed;                 // slots with a trigger or an absence
  std::vector<TFollowSource> FollowSources;  // identifiers followed, each once
  uint32_t TriggerEdits = 0;                 // the record's Edits taken up
  bool TriggersFresh = false;                // RefreshTriggers has looked since the loop began
  bool Answering = false;                    // the transmit loop is under way
  bool Idle = false;                         // the loop sleeps in the driver's wait
  bool WakeForAnswer = false;                // an answer came up meanwhile: the wait ends
  bool HearPromptly = false;                 // a trigger is armed: frames are not gathered
  uint32_t AnswersOwed = 0;                  // in all queues
  uint32_t EarliestAnswer = 0;               // the earliest of their ticks
  TAnswerBudget AnswerBudget;

  // --- What the run hears: the frames the driver reads and the run's own
  // confirmed ones, into the receive record (worker_receive.cpp).
  class THeardFrames : public TBusSink {
   public:
    explicit THeardFrames(TC1& worker) : worker_(worker) {}
    void Heard(const TBusFrame& frame) override;
    TBusStatus& Status() override { return worker_.Receive->Status; }

   private:
    TC1& worker_;
  };
  // Takes up the receive record for the run: whether it hears, its status
  // afresh.
  void BeginReceive();
  // Says what the attempt's driver can hear.
  void NoteReceiveAbility();
  // The sink for the run's driver, or null when the run does not receive.
  TBusSink* BusSink() { return Hearing ? &Sink : nullptr; }
  // A frame of the run confirmed: into the ring as Tx, at the moment the
  // driver knew or else now.
  void NoteSent(const TCanFrame& wire) {
    if (!HearingOwn) return;
    TBusFrame seen;
    seen.Frame = wire;
    seen.Direction = TBusDirection::Tx;
    seen.Marks = ConfirmedWallNs != 0 ? kBusStamped : 0;
    seen.WallNs = ConfirmedWallNs != 0 ? ConfirmedWallNs : WallNowNs();
    Receive->Ring.Push(seen);
  }
  THeardFrames Sink{*this};
  bool Hearing = false;          // the run under way receives
  bool HearingOwn = false;       // and puts its own confirmed frames in
  int64_t ConfirmedWallNs = 0;   // the driver's time of the frame it confirmed

  // --- Traffic log.
  void LogLine(const std::string& text);
  void FlushLog();
  // The adapter log's file is written: ALOG, or CLOG in the program's own
  // form.  The CAN log in another form is a file of its own.
  bool TextLogOn() const;
  bool FrameLogOn() const;
  // A confirmed frame into the CAN log, in the run's form.
  void LogCanFrame(const TCanFrame& frame);
  // A frame the driver heard into the CAN log, in the run's form, at the
  // moment it was on the bus.
  void LogHeardFrame(const TBusFrame& frame);
  // A frame's bits and time on the bus at the run's bit rates (the data
  // phase at the nominal rate when no data rate was asked for), for the
  // BLF log, and for an FD frame in the ASC log; nothing otherwise.
  TFrameTiming FrameTimingOf(const TCanFrame& frame) const;
  // A new CAN log file's frames begin now.
  void BeginFrameLog();

  // --- The worker's own state (worker thread only).
  TRunParams Run;                     // parameters of the run under way
  // The port state, which the serial kinds' drivers open and use; kept
  // here over the attempts, so that the log names the line's rate.
  std::unique_ptr<ISerialPort> Port;  // the open line, or null
  TPortSettings PortSettings;         // as last read from or written to the port
  TCommTimeouts Timeouts;
  TTrafficLog Log;
  TFrameLog FrameLog;                 // CLOG in a format of the field's tools
  uint32_t LogBase = 0;               // tick the stamps count from; 0 = not set
  // What the attempts of the run under way hand on to the next ones;
  // reset when a run is taken up.
  struct TRunFacts {
    bool BroughtUp = false;  // an attempt got through its bring-up
    // What the run's drivers keep over its attempts.
    std::unique_ptr<TRunMemory> Drivers;
  };
  TRunFacts RunFacts;
  // The line of this attempt has hung up or vanished: nothing more can
  // reach the adapter, so the attempt ends and the run loop opens the port
  // afresh, as after a failed open.  Cleared by every open.
  bool LineLost = false;

 private:
  bool suspended_ = true;
};
