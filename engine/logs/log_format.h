#pragma once
// The forms the CAN log (CLOG) takes: the program's own lines among the
// adapter log's, or a file of its own in one of the formats the field's
// tools exchange (can-utils' candump -L, Vector's ASC and BLF).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class TLogFormat : uint8_t { Pellarin = 0, Candump = 1, Asc = 2, Blf = 3 };

inline constexpr TLogFormat kLogFormats[] = {TLogFormat::Pellarin, TLogFormat::Candump, TLogFormat::Asc,
                                             TLogFormat::Blf};

// "pellarin", "candump", "asc", "blf": the words of the command line and
// the settings file.
std::string_view LogFormatName(TLogFormat format);
std::optional<TLogFormat> ParseLogFormat(std::string_view word);
// Every word, for messages: "pellarin, candump, asc or blf".
std::string LogFormatNames();

// ".log" for the program's own log and for candump, ".asc" for ASC,
// ".blf" for BLF.
std::string_view LogFormatExtension(TLogFormat format);
