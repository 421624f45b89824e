#include "slcan_receiver.h"

#include <algorithm>
#include <cstdio>

#include "bus_frame.h"
#include "bus_status.h"
#include "traffic_log.h"

void TSlcanReceiver::Frame(const TSlcanFrame& frame, int64_t readNs) {
  ++frames_;
  if (c_.Bus == nullptr) return;
  TBusFrame heard;
  heard.Frame.CanId = frame.Extended ? (frame.Id | 0x80000000u) : frame.Id;
  heard.Frame.Length = frame.Length;
  if (frame.Remote) heard.Marks = kBusRemote;
  else std::copy(frame.Data.begin(), frame.Data.begin() + frame.Length, heard.Frame.Data);
  if (frame.Stamp) {
    heard.Marks |= kBusStamped;
    heard.WallNs = clock_.WallNs(*frame.Stamp, readNs);
  } else {
    heard.WallNs = readNs;
  }
  c_.Bus->Heard(heard);
}

void TSlcanReceiver::BadLine(const TSlcanLine& line) {
  if (c_.Bus == nullptr) {
    // Not receiving: the line is passed over as any other the run does not ask for.
    if (c_.Run.AdapterLog)
      c_.LogLine("RxD: " + HexDump(reinterpret_cast<const uint8_t*>(line.Bytes.data()), 1,
                                   static_cast<int32_t>(line.Bytes.size())));
    return;
  }
  c_.Bus->Status().PortDrops.fetch_add(1, std::memory_order_relaxed);
  if (badLines_++ == 0) {
    std::string_view text(line.Bytes);
    if (!text.empty() && text.back() == kSlcanCr) text.remove_suffix(1);
    c_.LogLine("slcan: a frame line from the adapter is no classic frame and was dropped: \"" + SlcanPrintable(text) +
               "\"; the others of this attempt are counted, not shown");
  }
}

void TSlcanReceiver::StatusFlags(uint8_t flags) {
  if (c_.Bus == nullptr) return;
  TBusStatus& status = c_.Bus->Status();
  status.AdapterFlags.store(flags, std::memory_order_relaxed);
  status.AdapterFlagsKnown.store(true, std::memory_order_release);
  // The flags are the adapter's since it was last asked: an overrun is at
  // least one frame the adapter could not pass on.
  if (flags & kSlcanDataOverrun) status.PortDrops.fetch_add(1, std::memory_order_relaxed);
  if (flags == flagsTold_) return;
  flagsTold_ = flags;
  char hex[4];
  std::snprintf(hex, sizeof hex, "%02X", flags);
  c_.LogLine(std::string("slcan: status flags F") + hex + ": " + SlcanFlagsText(flags));
}

void TSlcanReceiver::EndAttempt() {
  if (frames_ != 0 && c_.Run.AdapterLog)
    c_.LogLine((c_.Bus != nullptr ? "Frames received from the bus: " : "Frames received from the bus and passed over: ") +
               std::to_string(frames_));
  if (badLines_ != 0) c_.LogLine("slcan: frame lines dropped, no classic frames: " + std::to_string(badLines_));
  frames_ = badLines_ = 0;
  flagsTold_ = -1;
  clock_.Clear();
}
