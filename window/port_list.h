#pragma once
// The serial ports that the port field offers in its drop-down list.

#include <filesystem>
#include <string>
#include <vector>

#include "natural_order.h"

// The serial devices this system has, as /dev paths in natural order (ttyS2
// before ttyS10): USB and ACM adapters that have a device behind them, and
// ttyS ports only where a real UART answers (the kernel registers a number of
// ttyS placeholders whatever the hardware).  sysRoot is where sysfs is
// mounted; tests pass a fake tree.  Empty when nothing can be listed.
std::vector<std::string> SystemSerialPorts(const std::filesystem::path& sysRoot = "/sys");

// Every entry of the port list: the built-in virtual adapter first, so that
// an operator without hardware can always make a run, then the system's
// serial ports, then its CAN network interfaces by name (can0, vcan0).
std::vector<std::string> PortChoices(const std::filesystem::path& sysRoot = "/sys");
