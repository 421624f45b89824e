#pragma once
// A recording read as the template maker reads it, every frame it hands
// on kept, for the tests of the readers.

#include <string>
#include <vector>

#include "recording_reader.h"

struct TRecordingFrames {
  std::vector<TLoggedFrame> Frames;
  TRecordingRead Read;
  bool Done = false;  // ReadRecording's result
};

inline TRecordingFrames ReadRecordingFrames(const std::string& path) {
  TRecordingFrames got;
  const TFrameTaker taker{.Take = [&](const TLoggedFrame& f) {
                            got.Frames.push_back(f);
                            return std::string();
                          },
                          .LooksWhole = [](const TLoggedFrame&) { return true; }};
  got.Done = ReadRecording(path, taker, got.Read);
  return got;
}
