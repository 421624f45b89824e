// The CAN log (CLOG): each frame the adapter confirmed, in the form the run
// asks for.  The program's own form is a line among the adapter log's; the
// field's formats are a file of their own (frame_log.h).

#include <cstdio>
#include <string>

#include "command_exchange.h"
#include "worker.h"

namespace {

// "TxD(CAN11|29): XXXXXXXX: " and the data bytes, as they went out.
std::string CanFrameLogText(uint32_t canId, const uint8_t* data, uint8_t length) {
  char head[32];
  std::snprintf(head, sizeof head, "TxD(CAN%s): %08X: ", IsExtendedId(canId) ? "29" : "11",
                static_cast<unsigned>(canId & 0x7FFFFFFFu));
  return head + HexDump(data, 1, length);
}

}  // namespace

bool TC1::TextLogOn() const { return Run.AdapterLog || (Run.CanLog && Run.LogFormat == TLogFormat::Pellarin); }

bool TC1::FrameLogOn() const { return Run.CanLog && Run.LogFormat != TLogFormat::Pellarin; }

void TC1::LogCanFrame(uint32_t canId, const uint8_t* data, uint8_t length) {
  // The moment the frame is counted is the moment it is logged at.
  if (Run.LogFormat == TLogFormat::Pellarin) LogLine(CanFrameLogText(canId, data, length));
  else FrameLog.Add(canId, data, length, LogMomentNow());
}

void TC1::BeginFrameLog() { FrameLog.Begin(Run.LogFormat, Run.PortName, LogMomentNow()); }
