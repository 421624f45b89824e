#include "bare_exchange.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>

#include "emulator_process.h"
#include "serial_port.h"
#include "test_dir.h"

namespace {

using TClock = std::chrono::steady_clock;

std::unique_ptr<ISerialPort> OpenLine(const std::string& path) {
  std::unique_ptr<ISerialPort> port = MakeSystemSerialPort();
  TPortSettings settings;
  if (!port->Open(path) || !port->GetState(settings)) throw std::runtime_error("cannot open " + path);
  settings.BaudRate = 833333;
  settings.ByteSize = 8;
  settings.Parity = 0;
  settings.StopBits = 0;
  settings.Flags = 1;
  // Reads return with whatever is waiting, else with the first bytes to come.
  if (!port->SetState(settings) || !port->SetTimeouts({kMaxDword, kMaxDword, 100, 0, 0}))
    throw std::runtime_error("cannot set up " + path);
  return port;
}

// A machine under load can keep the emulator from running for longer than
// one read waits (100 ms); its echo is late, not lost, and the stall is
// the machine's, counted in the rate as any other.
constexpr int kEmptyReads = 20;

// Bytes of the echo that came back: 14 when all is well.
uint32_t Exchange(ISerialPort& port, const uint8_t (&frame)[14]) {
  uint32_t done = 0;
  if (!port.Write(frame, sizeof frame, done) || done != sizeof frame) return 0;
  uint8_t echo[sizeof frame];
  uint32_t got = 0;
  for (int empty = 0; got < sizeof echo && empty < kEmptyReads; got += done) {
    if (!port.Read(echo + got, sizeof echo - got, done)) break;
    empty = done == 0 ? empty + 1 : 0;
  }
  return got;
}

}  // namespace

TBareExchange MeasureBareExchange(bool lineModel, double seconds) {
  TTestDir dir;
  // The emulator notes each frame as out of sequence (no bring-up): of no interest here.
  TEmulatorProcess emulator(lineModel, (dir.Path() / "bare.rec").string());
  const std::unique_ptr<ISerialPort> port = OpenLine(emulator.SlavePath());
  const uint8_t frame[14] = {0x60, 0x0C, 0x24, 0x0C, 0x00, 0x00, 1, 2, 3, 4, 5, 6, 7, 8};
  const TClock::time_point start = TClock::now();
  const TClock::time_point end =
      start + std::chrono::duration_cast<TClock::duration>(std::chrono::duration<double>(seconds));
  uint64_t frames = 0;
  TBareExchange result;
  for (TClock::time_point now = start; now < end;) {
    if (const uint32_t got = Exchange(*port, frame); got != sizeof frame)
      throw std::runtime_error("the bare exchange got " + std::to_string(got) + " bytes of echo " +
                               std::to_string(frames + 1) + " (line model " + (lineModel ? "on)" : "off)"));
    ++frames;
    const TClock::time_point before = now;
    now = TClock::now();
    result.LongestUs = std::max(result.LongestUs, std::chrono::duration<double, std::micro>(now - before).count());
  }
  const double elapsed = std::chrono::duration<double>(TClock::now() - start).count();
  port->Close();
  emulator.Finish();
  result.PerSecond = static_cast<double>(frames) / elapsed;
  return result;
}
