// Taking the serial line into use and giving it back.

#include <cerrno>
#include <string>

#include "command_adapter.h"
#include "slcan_adapter.h"
#include "tick.h"
#include "worker.h"

namespace {

std::string U32(uint32_t v) { return std::to_string(v); }

}  // namespace

std::string CanSpeedLine(const TRunParams& run) {
  return "CAN SPEED=" + U32(run.CanBaud) + "b/s SAMP=" + U32(run.SamplePoint) + "% SJW=" +
         U32(run.SjwPercent) + "%";
}

void TC1::OpenPort() {
  Link->State.store(lsPortOpen, std::memory_order_relaxed);
  LineLost = false;
  Driver = MakeAdapterDriver(*this);
  Driver->Open();
}

TAdapterDriver& TC1::Adapter() {
  if (!Driver) Driver = MakeAdapterDriver(*this);
  return *Driver;
}

void TC1::SetLinkError(uint32_t code, uint32_t argument) {
  Link->LinkErrorArg.store(argument, std::memory_order_relaxed);
  Link->LinkError.store(code, std::memory_order_release);
}

uint32_t AskedLineBaud(const TRunParams& run) {
  return run.AdapterKind == akSlcan ? kSlcanLineBaud : kCommandLineBaud;
}

void TC1::OpenSerialLine(uint32_t baud, uint32_t flags) {
  Port = PortFactory();
  const bool opened = Port->Open(Run.PortName);
  Link->OsError.store(opened ? 0u : Port->LastError(), std::memory_order_relaxed);
  if (!opened) return;

  // Every later step stops the set-up at its first failure and leaves the
  // port open for ClosePort.
  auto failed = [this](bool ok) {
    if (ok) return false;
    const uint32_t code = Port->LastError();
    Link->OsError.store(code != 0 ? code : static_cast<uint32_t>(EIO), std::memory_order_relaxed);
    return true;
  };
  if (failed(Port->Purge()) || failed(Port->SetEventMask(0)) || failed(Port->GetState(PortSettings)))
    return;
  PortSettings.BaudRate = baud;
  PortSettings.ByteSize = 8;
  PortSettings.Parity = 0;
  PortSettings.StopBits = 0;
  PortSettings.Flags = flags;
  if (failed(Port->SetState(PortSettings))) return;
  if (Run.AdapterKind == akOstrik) {
    // Ostrik: RTS high, then a 100 ms DTR pulse.
    if (failed(Port->Escape(TLineFunction::SetRts)) || failed(Port->Escape(TLineFunction::SetDtr)))
      return;
    SleepMs(100);
    if (failed(Port->Escape(TLineFunction::ClrDtr))) return;
  }
  Timeouts = TCommTimeouts{kMaxDword, kMaxDword, 100, 5, 0};
  if (failed(Port->SetTimeouts(Timeouts)) || failed(Port->GetState(PortSettings))) return;

  LogLine("Open " + Run.PortName + " Baud=" + U32(PortSettings.BaudRate) + "(" + U32(baud) +
          ") RTO=" + U32(Run.Rto));
  LogLine(CanSpeedLine(Run));
}

void TC1::ClosePort() {
  try {
    Adapter().Close();
    Driver.reset();
    LogLine("Close " + Run.PortName);
  } catch (...) {
    // Closing never fails visibly.
  }
  Link->State.store(lsIdle, std::memory_order_release);
}
