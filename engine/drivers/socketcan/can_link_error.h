#pragma once
// The texts of the SocketCAN interfaces' LinkError codes (leCan...).

#include <cstdint>
#include <string>

#include "link_block.h"

bool IsCanLinkError(uint32_t code);

// The data bit rate the commands name where none was asked for.
inline constexpr uint32_t kUsualDataBitRate = 2000000;

// The commands that make the interface carry CAN FD frames: for a
// controller its bit rates with FD on (down first when it is up), for a
// virtual interface CAN FD's MTU.
std::string CanFdCommand(const std::string& name, bool controller, bool up, uint32_t bitRate, uint32_t dataBitRate);

std::string CanLinkErrorText(uint32_t code, uint32_t argument, const TRunParams& run);
