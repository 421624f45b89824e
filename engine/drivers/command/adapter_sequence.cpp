// Bringing the adapter up and putting it back to rest.  Both sequences are
// tables: the order of commands, clears and checks is the adapter's
// protocol, and a table keeps that order in one place for both kinds.

#include "adapter_sequence.h"

#include <array>
#include <cstddef>
#include <span>

#include "link_block.h"

namespace {

enum class TStepAction : uint8_t {
  Send,        // send; the result is not examined
  Require,     // send; without an echo the sequence stops
  ClearError,  // LinkError := 0
  LineBaud,    // switch the serial line's baud rate; results not examined
  BitTiming,   // program the CAN bit timing; status not examined
  CheckRun,    // stop unless the run is still requested
};

struct TStep {
  TStepAction Action;
  bool VarnelOnly = false;
  uint8_t Code = 0;
  std::span<const uint8_t> Payload = {};
  uint32_t Baud = 0;
};

constexpr TStep Send(uint8_t code, std::span<const uint8_t> payload = {}) {
  return {TStepAction::Send, false, code, payload};
}
constexpr TStep Require(uint8_t code, std::span<const uint8_t> payload) {
  return {TStepAction::Require, false, code, payload};
}
constexpr TStep ClearError() { return {TStepAction::ClearError}; }
constexpr TStep LineBaud(uint32_t baud) { return {TStepAction::LineBaud, false, 0, {}, baud}; }
constexpr TStep BitTiming() { return {TStepAction::BitTiming}; }
constexpr TStep CheckRun() { return {TStepAction::CheckRun}; }
constexpr TStep Varnel(TStep step) {
  step.VarnelOnly = true;
  return step;
}

using TPayload32 = std::array<uint8_t, 32>;
using TPayload22 = std::array<uint8_t, 22>;

// FF 5F FF FF, the identifier bytes of 1FFFFFFFh, eight times.
constexpr TPayload32 MakeInitPattern() {
  TPayload32 p{};
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = (i % 4 == 1) ? 0x5F : 0xFF;
  return p;
}

constexpr TPayload32 Filled(uint8_t value) {
  TPayload32 p{};
  for (auto& b : p) b = value;
  return p;
}

// The first 20 bytes of a 53h payload and two bytes of their own.
constexpr TPayload22 Tail22(const TPayload32& from, uint8_t b20, uint8_t b21) {
  TPayload22 p{};
  for (std::size_t i = 0; i < 20; ++i) p[i] = from[i];
  p[20] = b20;
  p[21] = b21;
  return p;
}

constexpr TPayload32 kZeros = Filled(0x00);
constexpr TPayload32 kInitPattern = MakeInitPattern();
constexpr TPayload22 kInitTail = Tail22(kInitPattern, 0x00, 0x00);
constexpr TPayload32 kRestPattern = Filled(0xFF);
constexpr TPayload22 kRestTail = Tail22(kRestPattern, 0x3F, 0x00);

constexpr uint32_t kVarnelSetupBaud = 2000000;

// 59h goes out at 2000000 baud and only for as long as its echo takes.
constexpr TStep kBringUp[] = {
    Varnel(LineBaud(kVarnelSetupBaud)), Varnel(Send(0x59, kZeros)), Varnel(ClearError()),
    Varnel(LineBaud(kCommandLineBaud)),
    Varnel(Send(0x5F)), ClearError(),
    Send(0x52), ClearError(),
    Varnel(Send(0x90)), ClearError(),
    Varnel(Send(0x91)), ClearError(),
    BitTiming(),
    CheckRun(),
    Require(0x53, kInitPattern),
    Varnel(Require(0x92, kInitTail)), Varnel(Require(0x93, kInitTail)),
    Send(0x52), ClearError(),
    Varnel(Send(0x90)), ClearError(),
    Varnel(Send(0x91)), ClearError(),
};

constexpr TStep kShutDown[] = {
    BitTiming(),
    Require(0x53, kRestPattern),
    Varnel(Require(0x92, kRestTail)), Varnel(Require(0x93, kRestTail)),
    Send(0x52), ClearError(),
    Varnel(Send(0x90)), ClearError(),
    Varnel(Send(0x91)), ClearError(),
};

constexpr char kEndLine[] = "--- End Init Adapter ---";

// Runs the steps for this run's adapter kind; false when a required echo
// is missing, the line is gone or the run is no longer requested.
bool RunSteps(TCommandExchange& x, std::span<const TStep> steps) {
  TDriverContext& c = x.Context();
  const bool varnel = c.Run.AdapterKind != 0;
  for (const TStep& step : steps) {
    // Nothing reaches an adapter whose line is gone.
    if (c.LineLost) return false;
    if (step.VarnelOnly && !varnel) continue;
    switch (step.Action) {
      case TStepAction::Send:
      case TStepAction::Require: {
        const bool echoed =
            x.SendCommand(0, step.Code, step.Payload.data(), static_cast<uint8_t>(step.Payload.size()));
        if (!echoed && step.Action == TStepAction::Require) return false;
        break;
      }
      case TStepAction::ClearError:
        c.Link.ClearLinkError();
        break;
      case TStepAction::LineBaud:
        c.Line.Port->GetState(c.Line.Settings);
        c.Line.Settings.BaudRate = step.Baud;
        c.Line.Port->SetState(c.Line.Settings);
        break;
      case TStepAction::BitTiming:
        x.SetBitTiming(c.Run.CanBaud, c.Run.SamplePoint, c.Run.SjwPercent);
        break;
      case TStepAction::CheckRun:
        if (!c.RunRequested()) return false;
        break;
    }
  }
  return true;
}

}  // namespace

bool RunBringUpSteps(TCommandExchange& x) {
  TDriverContext& c = x.Context();
  c.Link.SetState(lsAdapterInit);
  if (c.Run.AdapterLog) c.LogLine("--- Start Init Adapter ---");
  if (!RunSteps(x, kBringUp)) return false;
  if (c.Run.AdapterLog) c.LogLine(kEndLine);
  return true;
}

void RunShutDownSteps(TCommandExchange& x) {
  if (RunSteps(x, kShutDown) && x.Context().Run.AdapterLog) x.Context().LogLine(kEndLine);
}
