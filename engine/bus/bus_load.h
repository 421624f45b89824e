#pragma once
// How much of the CAN bus the frames take: their bits on the bus per
// second over the bit rate, worked out from the frames themselves.
//
// A classic CAN data frame is start of frame, the arbitration and control
// fields (19 bits with an 11-bit identifier, 39 with a 29-bit one), the
// data, the 15-bit CRC, then 13 bits that are never stuffed: CRC delimiter,
// ACK slot and delimiter, end of frame and the 3-bit interframe space.
// From start of frame to the end of the CRC, after five equal bits the
// transmitter puts in one of the other value (a stuff bit), which counts
// towards the next five.  So a frame takes 47 + 8 * n bits (11-bit) or
// 67 + 8 * n (29-bit) for n data bytes, plus its stuff bits.

// A CAN FD frame (ISO 11898-1:2015) is start of frame, the arbitration
// and control fields (SOF, identifier, RRS, IDE, FDF, res, BRS, ESI, DLC:
// 22 bits with an 11-bit identifier, 41 with a 29-bit one), the data, then
// the CRC field: a stuff count of 4 bits and a CRC of 17 bits (up to 16
// data bytes) or 21 (more), with a fixed stuff bit before the stuff count
// and after every four bits (6 or 7 in all), then the same 13 unstuffed
// bits as a classic frame.  Stuff bits as above go from start of frame to
// the end of the data only.  So an FD frame takes 22 + 8 * n + 27 + 13 =
// 62 + 8 * n bits with an 11-bit identifier and up to 16 bytes (67 + 8 * n
// above 16 bytes; 19 more with a 29-bit one), plus its stuff bits.  With
// bit-rate switching the bits from ESI to the end of the CRC field, and the
// stuff bits among them, go at the data bit rate; SOF to BRS and the CRC
// delimiter on at the nominal rate (the switch happens inside the BRS bit
// and the CRC delimiter; each is counted whole at the nominal rate).

#include <cstdint>
#include <optional>
#include <vector>

#include "frame_content.h"
#include "trigger_record.h"

// The bits of one frame with its identifier, data and CRC as they are.
uint32_t ExactFrameBits(uint32_t canId, const uint8_t* data, uint8_t length);

// The most bits any data of this length could take after this identifier:
// the stuff bits of the identifier and control field as they are, then the
// data and CRC at their worst, each run of equal bits carried on as long as
// it goes.  A frame whose data changes (a counter, a checksum, an edit)
// never takes more.
uint32_t WorstCaseFrameBits(uint32_t canId, uint8_t length);

// An FD frame's bits at each rate: Data is 0 without bit-rate switching.
struct TFdFrameBits {
  uint32_t Nominal = 0;
  uint32_t Data = 0;
  bool operator==(const TFdFrameBits&) const = default;
};

// The bits of one FD frame with its identifier and data as they are, and
// at their worst for its length (as WorstCaseFrameBits).
TFdFrameBits FdFrameBits(uint32_t canId, const uint8_t* data, uint8_t length, bool brs);
TFdFrameBits WorstCaseFdFrameBits(uint32_t canId, uint8_t length, bool brs);

// The frame's time on the bus in bits of the nominal rate: its data phase
// counted bitRate / dataBitRate each (at the nominal rate when dataBitRate
// is 0).
double BitsAtNominalRate(const TFdFrameBits& bits, uint32_t bitRate, uint32_t dataBitRate);

struct TPlannedLoad {
  uint32_t BitRate = 0;         // bit/s the bus runs at
  uint32_t DataBitRate = 0;     // bit/s of FD data phases with BRS; 0: none given
  double ExactPercent = 0;      // the frames as they first go out
  double WorstCasePercent = 0;  // the frames with the worst data
  // Enabled frames of period 0: sent as often as the link allows, they take
  // whatever it leaves, and no figure holds them.
  int PeriodZeroFrames = 0;
};

// The load of the enabled frames at bitRate.  A frame of period P goes out
// every P + 1 ms (the scheduler sends a frame once more than P ms have
// passed, in whole milliseconds); its exact bits are those of its first
// transmission, counter and checksum put in.
// FD frames count their data phase at dataBitRate (0: at bitRate).
TPlannedLoad PlannedLoad(const std::vector<TFrameContent>& enabled, uint32_t bitRate, uint32_t dataBitRate = 0);

// The same for the enabled frames of a table, as its writer (the window,
// or the command line that steers a run) holds them.
// Frames sent only on a trigger (triggers' settings) go when their
// triggers are heard, at no period: they are left out of the plan.
TPlannedLoad PlannedLoadOf(const TLinkBlock& block, uint32_t bitRate, uint32_t dataBitRate = 0,
                           const TTriggerRecord* triggers = nullptr);

// The bits of the frames the worker counted: each slot's sent count since
// the last look, times the bits of the frame it last sent.  The load of
// what really went out, beside the plan.
class TBusLoadMeter {
 public:
  // Percent of the bus between the last call and now (seconds on any
  // steady clock); nothing on the first call, or when no time has passed.
  std::optional<double> Sample(const TLinkBlock& block, uint32_t bitRate, double seconds, uint32_t dataBitRate = 0);

 private:
  std::vector<uint32_t> counts_;
  double at_ = 0;
  bool started_ = false;
};
