#pragma once
// The serial line as the worker uses it: a small, synchronous port with
// settings and time-out records and a last-error code, so that the link,
// exchange and bring-up code reads step by step like the sequences it
// implements.  The real port sits on termios2 (termios_port.cpp); tests
// substitute scripted ports.

#include <cstdint>
#include <functional>
#include <memory>
#include <ctime>
#include <string>

// The line settings record.  Flags bit 0 is binary transfer; every other
// flag (handshakes, XON/XOFF, error replacement) is off when Flags == 1.
struct TPortSettings {
  uint32_t BaudRate = 0;
  uint8_t ByteSize = 0;
  uint8_t Parity = 0;    // 0 = none
  uint8_t StopBits = 0;  // 0 = one
  uint32_t Flags = 0;
};

// Time-outs in milliseconds.  With the two read fields at kMaxDword and a
// constant C, a read returns at once with whatever is waiting, otherwise
// with the first byte to arrive, otherwise after C ms with 0 bytes and no
// error.  Writes get WriteTotalTimeoutMultiplier ms per byte in all.
struct TCommTimeouts {
  uint32_t ReadIntervalTimeout = 0;
  uint32_t ReadTotalTimeoutMultiplier = 0;
  uint32_t ReadTotalTimeoutConstant = 0;
  uint32_t WriteTotalTimeoutMultiplier = 0;
  uint32_t WriteTotalTimeoutConstant = 0;
};

inline constexpr uint32_t kMaxDword = 0xFFFFFFFFu;

// Flag bits of TPortSettings: binary transfer, and DTR and RTS held high
// by the program (cleared, the two lines are held low).
inline constexpr uint32_t kFlagBinary = 1u << 0;
inline constexpr uint32_t kFlagDtrHigh = 1u << 4;
inline constexpr uint32_t kFlagRtsHigh = 1u << 12;

// Control-line functions.
enum class TLineFunction : int { SetRts = 3, SetDtr = 5, ClrDtr = 6 };

// How an idle wait on the line ended.  Readable: bytes came, and the wait
// was one that ends for them (WaitInput).
enum class TLineWait { TimedOut, Woken, Gone, Readable };

class ISerialPort {
 public:
  virtual ~ISerialPort() = default;

  // Each call returns false on failure and leaves the code in LastError().
  virtual bool Open(const std::string& portName) = 0;
  virtual bool Purge() = 0;  // drop everything queued in both directions
  virtual bool SetEventMask(uint32_t mask) = 0;
  virtual bool GetState(TPortSettings& settings) = 0;
  virtual bool SetState(const TPortSettings& settings) = 0;
  virtual bool Escape(TLineFunction function) = 0;
  virtual bool SetTimeouts(const TCommTimeouts& timeouts) = 0;
  virtual bool Read(uint8_t* buffer, uint32_t count, uint32_t& got) = 0;
  virtual bool Write(const uint8_t* buffer, uint32_t count, uint32_t& written) = 0;
  virtual void Close() = 0;
  // errno of the last failed call; 0 after a successful Open.
  virtual uint32_t LastError() const = 0;

  // Sleeps while nothing is to be sent: until `until` on CLOCK_MONOTONIC,
  // until wakeFd (-1: none) becomes readable, or until the line hangs up or
  // vanishes (Gone, with the error in LastError()).  Bytes that arrive
  // meanwhile stay for the next read and do not end the wait, so an
  // adapter that babbles cannot keep the worker busy.  This default has no
  // line to watch; a real port watches it.
  virtual TLineWait WaitIdle(int wakeFd, const timespec& until);
  // The same wait, ended also by bytes to read (Readable): for a driver
  // that hears the bus, whose frames are worth their time of arrival.  This
  // default has no line to watch, and waits as WaitIdle does.
  virtual TLineWait WaitInput(int wakeFd, const timespec& until) { return WaitIdle(wakeFd, until); }
};

// Sleeps on wakeFd (and on lineFd for a hang-up, when not -1) until the
// moment, or, with input, until lineFd has bytes to read; what every port's
// WaitIdle and WaitInput come down to.  error: for Gone.
TLineWait WaitOnLine(int lineFd, int wakeFd, const timespec& until, int& error, bool input = false);

// What is left until the moment on CLOCK_MONOTONIC, never negative.
timespec TimeLeft(const timespec& until);

using TPortFactory = std::function<std::unique_ptr<ISerialPort>()>;

// The real serial port on this system.
std::unique_ptr<ISerialPort> MakeSystemSerialPort();

// True for the errors with which a read or write tells that the line is
// gone for good: the device hung up, was unplugged or was removed.
bool IsLineGoneError(uint32_t error);

// Device path for a port name: a name without '/' is taken under /dev/.
std::string DevicePath(const std::string& portName);
