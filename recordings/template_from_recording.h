#pragma once
// A template made from a recording of a bus (recording_reader.h): one
// frame per identifier of the recording's first bus (11- and 29-bit kept
// apart), the 11-bit ones first, each in the order of its identifier, as
// identifier_history.h makes it.  The bit rate is the one given, else the
// one the file gives (ASC), else 500000, which the title then says.  The
// title names the recording and what of it was left out.
//
// A template is a snapshot: each frame keeps the data of its last frame in
// the recording, with its counter and checksum living on; other bytes that
// changed in the recording do not change in the template.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "recording_reader.h"

inline constexpr uint32_t kAssumedBitRate = 500000;

struct TRecordingTemplate {
  std::vector<std::string> Lines;  // the template's lines, as a file holds them
  TRecordingRead Read;             // what the reading found and left out
  std::size_t Identifiers = 0;
  bool BitRateAssumed = false;     // neither given nor in the file: kAssumedBitRate
  // "" when the template was made; else what went wrong, with the file and
  // the line counted from 1 where a line is to blame.
  std::string Error;
};

// givenBitRate: --bit-rate, or nullopt.  receivedOnly: only the frames
// received (TFrameTaker::ReceivedOnly), so that a recording of a vehicle's
// bus made beside its own frames gives that bus's rest-bus.
TRecordingTemplate TemplateFromRecording(const std::string& path, std::optional<uint32_t> givenBitRate,
                                         bool receivedOnly = false);

// What of the recording was left out, as phrases ("3 remote frames",
// "12 frames of other buses than can0", "40 frames marked sent", "4 status
// and event lines", "2 BLF objects of other kinds (types 65, 96)", "the
// last line 1234, cut short"); none when nothing was.
std::vector<std::string> LeftOut(const TRecordingRead& read);
