#pragma once
// A recording of a bus (a candump log or an ASC file, as --template-from
// reads them) as an emulated slcan adapter's other nodes replay it: the
// classic frames of its first bus, at their times.  What slcan cannot
// carry (CAN FD frames) and what a recording's reader leaves out are said
// in notes.

#include <memory>
#include <string>
#include <vector>

#include "emulator_options.h"

// Null with `error` set when the recording cannot be read or holds no
// frame to replay.
std::shared_ptr<const TBusReplay> LoadBusReplay(const std::string& path, std::string& error,
                                                std::vector<std::string>& notes);
