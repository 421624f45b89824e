#pragma once
// Whether the command lines on the line are what an slcan adapter takes
// from this program: a raw line at 115200 baud, known commands only, an S
// with a code of 0 to 8 while the channel is closed, an O after an S, frame
// lines well formed with upper-case digits and no time stamp, and frames
// only while the channel is open.

#include <string>
#include <vector>

#include "frame_record.h"

class TSlcanCheck {
 public:
  std::vector<std::string> Next(const TRecordedFrame& frame);

 private:
  void CheckLetter(char letter, const std::string& content, const std::string& prefix,
                   std::vector<std::string>& problems);

  size_t index_ = 0;
  bool rateSet_ = false;
  bool open_ = false;
};
