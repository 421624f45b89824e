// The adapter of each attempt, through a driver of the run's kind: opened,
// brought up, shut down and closed.  The worker sees the kinds only
// through the seam (adapter_driver.h) and the factory (driver_factory.h).

#include "worker.h"

#include <string>

#include "driver_factory.h"
#include "tick.h"

TDriverContext TC1::DriverContext() {
  return TDriverContext{
      .Run = Run,
      .Link = TLinkReport(Link->State, Link->OsError, Link->LinkError, Link->LinkErrorArg),
      .LogLine = [this](const std::string& text) { LogLine(text); },
      .RunWanted = [this] { return RunWanted(); },
      .RunRequested = [this] { return RunRequested(); },
      .Line = {PortFactory, Port, PortSettings, Timeouts},
      .RunMemory = RunFacts.Drivers,
      .LineLost = LineLost,
      .PassTick = PassTick,
      .Bus = BusSink(),
      .ConfirmedWallNs = ConfirmedWallNs,
      .OwnFramesHeard = HearingOwn,
      .WakeNow = WakeForAnswer,
      .HearPromptly = HearPromptly,
  };
}

void TC1::OpenPort() {
  Link->State.store(lsPortOpen, std::memory_order_relaxed);
  LineLost = false;
  Driver = MakeAdapterDriver(DriverContext());
  NoteReceiveAbility();
  Driver->Open();
}

TAdapterDriver& TC1::Adapter() {
  if (!Driver) Driver = MakeAdapterDriver(DriverContext());
  return *Driver;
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

bool TC1::InitAdapter() {
  if (!Adapter().BringUp()) return false;
  const bool countAfresh = Adapter().CountsFromEachBringUp() || !RunFacts.BroughtUp;
  RunFacts.BroughtUp = true;
  if (countAfresh) ClearUnanswered();
  // Each slot's first period counts from here.
  for (uint32_t i = 0; i < Link->MessageCount; ++i) {
    TMessageSlot& slot = Link->Messages[i];
    slot.LastSent = TickNow();
    if (countAfresh) slot.SentCount.store(0, std::memory_order_relaxed);
  }
  return true;
}

void TC1::ShutdownAdapter() { Adapter().ShutDown(); }
