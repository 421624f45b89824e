#pragma once
// The worker thread: everything between Start and Stop runs here.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "adapter_driver.h"
#include "frame_content.h"
#include "frame_log.h"
#include "link_block.h"
#include "serial_port.h"
#include "traffic_log.h"
#include "wake_margin.h"

// "CAN SPEED=..b/s SAMP=..% SJW=..%", as the open and every flush log it.
std::string CanSpeedLine(const TRunParams& run);

// The serial line's baud rate that a run of this kind asks for: the figure
// in brackets after the rate the port reports, in the log.
uint32_t AskedLineBaud(const TRunParams& run);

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
  TPortFactory PortFactory = MakeSystemSerialPort;
  // How early the transmit loop wakes for its next frame when it sleeps
  // between frames (unless the run asks for precise timing: it spins).
  TWakeMargin WakeMargin;

  // --- The thread body and the link run.
  void Execute();
  void RunLink();
  // True while the run taken up by RunLink is still wanted: cmdRun or
  // cmdFlushLog is set and no later Start has replaced it.
  bool RunWanted() const;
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
  // An adapter-level error beside OsError (LinkError with its argument,
  // see link_block.h); the argument is stored first, so that a reader who
  // sees the code sees its argument.
  void SetLinkError(uint32_t code, uint32_t argument = 0);

  // --- The serial line: opened and set up raw, 8N1, at baud with the
  // flags of the settings record (kFlag...); an Ostrik gets its DTR pulse.
  void OpenSerialLine(uint32_t baud, uint32_t flags);

  // --- Command exchange with the adapter.
  bool SendCommand(uint32_t identifier, uint8_t code, const uint8_t* payload, uint8_t payloadLength);
  bool ReadReply(uint8_t* reply, uint8_t& totalLength);
  // One byte of a reply; the second form gives up once the frame whose code
  // byte came at codeCame has run out of time.
  bool ReadReplyByte(uint8_t* at);
  bool ReadReplyByteBy(uint32_t codeCame, uint8_t* at);
  // A read or write failed with error: when that means the line is gone,
  // the error is the attempt's and LineLost is set.
  void NoteLineLost(uint32_t error);

  // --- CAN bit timing: 0 echoed, 1 not echoed, 2 bit rate out of range.
  int32_t SetBitTiming(uint32_t bitRate, uint32_t samplePoint, uint32_t sjw);

  // --- Bring-up and shut-down: the driver's steps, then every slot's
  // schedule and count start afresh.
  bool InitAdapter();
  void ShutdownAdapter();
  // The command adapters' sequences.
  bool RunBringUpSteps();
  void RunShutDownSteps();

  // --- Periodic transmit scheduler.
  void TransmitLoop();

  // What the scheduler keeps of each slot (worker thread only).
  struct TSlotWork {
    TFrameContent Frame;   // the frame as last taken from the slot
    bool Known = false;    // Frame holds a consistent copy
    uint32_t Version = 0;  // the slot's Version that copy was taken at
    int32_t Counter = -1;  // the counter value of the next frame; -1: its MIN
  };
  // Sleeps until the tick dueTick (when anyDue) or until the window rings,
  // watching the line for a hang-up meanwhile.
  void WaitForDue(bool anyDue, uint32_t dueTick);
  // Takes the slot's frame afresh when the window has rewritten it.
  void RefreshSlot(const TMessageSlot& slot, TSlotWork& work);
  // One frame of the slot on the wire, counter and checksum put in; true
  // when the adapter echoed it.
  bool SendSlot(TMessageSlot& slot, TSlotWork& work);
  std::array<TSlotWork, 256> Slots;

  // --- Traffic log.
  void LogLine(const std::string& text);
  void FlushLog();
  // The adapter log's file is written: ALOG, or CLOG in the program's own
  // form.  The CAN log in another form is a file of its own.
  bool TextLogOn() const;
  bool FrameLogOn() const;
  // A confirmed frame into the CAN log, in the run's form.
  void LogCanFrame(uint32_t canId, const uint8_t* data, uint8_t length);
  // A new CAN log file's frames begin now.
  void BeginFrameLog();

  // --- The worker's own state (worker thread only).
  TRunParams Run;                     // parameters of the run under way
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
    // A SocketCAN interface was found up, brought up by others: it is
    // theirs, and this run never brings it up itself.
    bool InterfaceUpForOthers = false;
    // The bit timing the kernel refused for this run's interface (its
    // errno): not asked for again within the run.
    uint32_t SetupRefused = 0;
  };
  TRunFacts RunFacts;
  // The line of this attempt has hung up or vanished: nothing more can
  // reach the adapter, so the attempt ends and the run loop opens the port
  // afresh, as after a failed open.  Cleared by every open.
  bool LineLost = false;

 private:
  bool suspended_ = true;
};
