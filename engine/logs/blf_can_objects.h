#pragma once
// The CAN frame objects of a BLF file, their bodies after the object
// header:
//   CAN_MESSAGE (1), 16 bytes, and CAN_MESSAGE2 (86), 24:
//     0 channel (u16, from 1)  2 flags (u8: 01h Tx, 80h remote)  3 DLC (u8)
//     4 identifier (u32, bit 31: 29-bit)  8 data (8 bytes);
//     CAN_MESSAGE2 then 16 the frame's time on the bus in ns (u32),
//     20 its bits (u8), 3 reserved bytes.
//   CAN_FD_MESSAGE (100), 84 bytes or more: channel, flags, DLC and
//     identifier as above, 8 time on the bus (u32), 12 bits of the
//     arbitration phase (u8), 13 FD flags (u8: 01h EDL, 02h BRS, 04h ESI),
//     14 valid data bytes (u8), 5 reserved, 20 data (64 bytes).
//   CAN_FD_MESSAGE_64 (101), 40 bytes and the data:
//     0 channel (u8)  1 DLC  2 valid data bytes  3 transmission count
//     4 identifier (u32)  8 time on the bus in ns (u32)
//     12 flags (u32: 0010h remote, 1000h EDL, 2000h BRS, 4000h ESI)
//     16, 20 the two phases' bit timing (u32 each)  24, 28 the times of the
//     BRS bit and the CRC delimiter in ns (u32 each)  32 bits (u16)
//     34 direction (u8: 0 Rx, 1 Tx, 2 Tx request)  35 offset of the extended
//     data within the object, or 0 (u8)  36 CRC (u32)  40 the data bytes,
//     then any extended data.
// A frame without EDL in an FD object is a classic frame that a CAN FD
// channel recorded.

#include <cstddef>
#include <cstdint>
#include <string>

#include "bus_frame.h"
#include "can_frame.h"

struct TBlfCanFrame {
  TCanFrame Frame;  // identifier (bit 31: 29-bit), length, FD, BRS, data
  TBusDirection Direction = TBusDirection::Tx;
  bool Esi = false;     // FD: the sender was error passive
  bool Remote = false;  // a classic remote frame: Length is the DLC it asks for
  uint16_t Channel = 1;
  uint32_t BusNanos = 0;  // its time on the bus; 0 when not known
  uint32_t Bits = 0;      // its bits on the bus; 0 when not known
};

// Whether objects of this type are CAN frames: 1, 86, 100 and 101.
bool IsBlfFrameType(uint32_t type);

// The largest object of a frame type a reader takes: a CAN_FD_MESSAGE_64
// with 64 bytes and extended data is well below it.
inline constexpr uint32_t kBlfLargestFrameObject = 1024;

// Appends the whole object of a frame, stamped nanos after the measurement
// start, with its padding: CAN_MESSAGE2 for a classic frame,
// CAN_FD_MESSAGE_64 for an FD one.
void PutBlfFrameObject(std::string& out, const TBlfCanFrame& frame, uint64_t nanos);

// The frame in the body (the object after its header, size bytes) of an
// object of a frame type; "" or what is wrong with it, as a phrase.
std::string ReadBlfFrameBody(uint32_t type, const uint8_t* body, std::size_t size, TBlfCanFrame& frame);
