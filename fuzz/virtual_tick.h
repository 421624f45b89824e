#pragma once
// The fuzz targets' millisecond tick (virtual_tick.cpp stands in for
// engine/tick.cpp): it moves only when a scripted line says time has
// passed, so a run never depends on how busy the machine is.

#include <cstdint>

// The tick TickNow() reports from now on (before any SetTickOffset).
void SetVirtualTick(uint32_t now);
