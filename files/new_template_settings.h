#pragma once
// Lines 1 to 7 of a template that a program makes (from a recording, from a
// database): the bit rate, the sample point and SJW of the demonstration
// templates (80 %, 15 %), and a window of the design width that shows up to
// twelve grid rows.

#include <cstddef>
#include <cstdint>

#include "template_file.h"

TTemplateSettings NewTemplateSettings(uint32_t bitRate, std::size_t frames);
