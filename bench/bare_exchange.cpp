#include "bare_exchange.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "emulator_process.h"
#include "command_adapter.h"
#include "serial_port.h"
#include "slcan_adapter.h"
#include "slcan_protocol.h"
#include "test_dir.h"
#include "worker_run.h"

namespace {

using TClock = std::chrono::steady_clock;

// What the least program writes, and what comes back when all is well.
struct TExchangeBytes {
  std::vector<uint8_t> Command, Answer;
};

// A CAN frame of eight data bytes: command 60h and its echo; for slcan, the
// frame line and the adapter's z.
TExchangeBytes ExchangeFor(uint8_t kind) {
  if (kind == akSlcan) {
    const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::string line = SlcanFrameCommand(0x123, data, 8);
    return {{line.begin(), line.end()}, {'z', '\r'}};
  }
  const std::vector<uint8_t> frame = {0x60, 0x0C, 0x24, 0x0C, 0x00, 0x00, 1, 2, 3, 4, 5, 6, 7, 8};
  return {frame, frame};
}

std::unique_ptr<ISerialPort> OpenLine(const std::string& path, uint8_t kind) {
  std::unique_ptr<ISerialPort> port = MakeSystemSerialPort();
  TPortSettings settings;
  if (!port->Open(path) || !port->GetState(settings)) throw std::runtime_error("cannot open " + path);
  settings.BaudRate = kind == akSlcan ? kSlcanLineBaud : kCommandLineBaud;
  settings.ByteSize = 8;
  settings.Parity = 0;
  settings.StopBits = 0;
  settings.Flags = kind == akSlcan ? kSlcanLineFlags : kFlagBinary;
  // Reads return with whatever is waiting, else with the first bytes to come.
  if (!port->SetState(settings) || !port->SetTimeouts({kMaxDword, kMaxDword, 100, 0, 0}))
    throw std::runtime_error("cannot set up " + path);
  return port;
}

// A machine under load can keep the emulator from running for longer than
// one read waits (100 ms); its echo is late, not lost, and the stall is
// the machine's, counted in the rate as any other.
constexpr int kEmptyReads = 20;

// Bytes of the answer that came back: all of them when all is well.
uint32_t Exchange(ISerialPort& port, const std::vector<uint8_t>& command, std::size_t answerSize) {
  uint32_t done = 0;
  if (!port.Write(command.data(), static_cast<uint32_t>(command.size()), done) || done != command.size()) return 0;
  std::vector<uint8_t> answer(answerSize);
  uint32_t got = 0;
  for (int empty = 0; got < answer.size() && empty < kEmptyReads; got += done) {
    if (!port.Read(answer.data() + got, static_cast<uint32_t>(answer.size()) - got, done)) break;
    empty = done == 0 ? empty + 1 : 0;
  }
  return got;
}

}  // namespace

TBareExchange MeasureBareExchange(bool lineModel, double seconds, uint8_t kind) {
  TTestDir dir;
  // The emulator notes each frame as out of sequence (no bring-up): of no interest here.
  TEmulatorProcess emulator(lineModel, (dir.Path() / "bare.rec").string(), EmulatorKindArguments(kind));
  const std::unique_ptr<ISerialPort> port = OpenLine(emulator.SlavePath(), kind);
  // An slcan adapter takes frames once its channel is open.
  if (kind == akSlcan && Exchange(*port, {'O', '\r'}, 1) != 1) throw std::runtime_error("the channel did not open");
  const TExchangeBytes bytes = ExchangeFor(kind);
  const TClock::time_point start = TClock::now();
  const TClock::time_point end =
      start + std::chrono::duration_cast<TClock::duration>(std::chrono::duration<double>(seconds));
  uint64_t frames = 0;
  TBareExchange result;
  for (TClock::time_point now = start; now < end;) {
    if (const uint32_t got = Exchange(*port, bytes.Command, bytes.Answer.size()); got != bytes.Answer.size())
      throw std::runtime_error("the bare exchange got " + std::to_string(got) + " bytes of answer " +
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
