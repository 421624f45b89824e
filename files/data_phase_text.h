#pragma once
// The data phase of CAN FD frames with bit-rate switching as the window,
// the settings file and the command line take it: its bit rate (0: none
// asked for) and its sample point in percent.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// CAN FD controllers run their data phase at up to a few Mbit/s; 16 is
// more than any of them takes.
inline constexpr uint32_t kMaxDataBitRate = 16000000;
inline constexpr uint32_t kMinDataSamplePoint = 50;
inline constexpr uint32_t kMaxDataSamplePoint = 95;
// The data phase's sample point when none is given, in percent.
inline constexpr uint32_t kDefaultDataSamplePoint = 75;

// A whole number (as ParseWholeNumber) from 0 (none) to kMaxDataBitRate.
std::optional<uint32_t> ParseDataBitRate(std::string_view text);
// A whole number from kMinDataSamplePoint to kMaxDataSamplePoint.
std::optional<uint32_t> ParseDataSamplePoint(std::string_view text);

// Why the text is no data bit rate, or no data sample point: the usual
// message when it is no whole number, else the range.
std::string NotADataBitRateText(std::string_view text);
std::string NotADataSamplePointText(std::string_view text);
