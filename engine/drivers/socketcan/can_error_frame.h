#pragma once
// Error frames of a CAN controller (CAN_RAW_ERR_FILTER) as the operator
// reads them: the problems one frame reports, packed into one word that
// the link block carries beside its error code, and their text.

#include <linux/can.h>
#include <linux/can/error.h>

#include <cstdint>
#include <string>

// The error classes asked of the kernel.  Lost arbitration is no fault of
// anybody's and is left out; a frame that tells only the error counters
// is taken for them.
inline constexpr can_err_mask_t kReportedErrors = CAN_ERR_TX_TIMEOUT | CAN_ERR_CRTL | CAN_ERR_PROT | CAN_ERR_TRX |
                                                  CAN_ERR_ACK | CAN_ERR_BUSOFF | CAN_ERR_BUSERROR |
                                                  CAN_ERR_RESTARTED | CAN_ERR_CNT;

// The problems, bits of one word; a bus error keeps the kind of protocol
// violation (data[2] of the frame) in bits 16 to 23.
inline constexpr uint32_t cpTxTimeout = 1u << 0;
inline constexpr uint32_t cpNoAck = 1u << 1;
inline constexpr uint32_t cpBusOff = 1u << 2;
inline constexpr uint32_t cpRestarted = 1u << 3;
inline constexpr uint32_t cpErrorWarning = 1u << 4;
inline constexpr uint32_t cpErrorPassive = 1u << 5;
inline constexpr uint32_t cpErrorActive = 1u << 6;
inline constexpr uint32_t cpOverflow = 1u << 7;
inline constexpr uint32_t cpBusError = 1u << 8;
inline constexpr uint32_t cpTransceiver = 1u << 9;
inline constexpr uint32_t cpController = 1u << 10;

// What the frame reports; 0 for a frame that is no error frame.
uint32_t ErrorFrameProblems(const can_frame& frame);

// "no acknowledgement", "error-passive, bus-off", ...: each problem once,
// in the order of the bits.
std::string ErrorProblemsText(uint32_t problems);
