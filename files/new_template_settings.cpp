#include "new_template_settings.h"

#include <algorithm>

namespace {

// 200 pixels show the first grid row, 19 each further one.
constexpr int32_t kSampleIndex = 4, kSjwIndex = 2, kWidth = 393, kHeight = 200, kRowStep = 19, kShownRows = 12,
                  kTop = 120, kLeft = 120;

}  // namespace

TTemplateSettings NewTemplateSettings(uint32_t bitRate, std::size_t frames) {
  const auto rows = static_cast<int32_t>(std::clamp<std::size_t>(frames, 1, kShownRows));
  return {.CanBaud = static_cast<int32_t>(bitRate),
          .SampleIndex = kSampleIndex,
          .SjwIndex = kSjwIndex,
          .ClientHeight = kHeight + kRowStep * (rows - 1),
          .ClientWidth = kWidth,
          .Top = kTop,
          .Left = kLeft};
}
