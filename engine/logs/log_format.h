#pragma once
// The forms the CAN log (CLOG) takes: the program's own lines among the
// adapter log's, or a file of its own in one of the formats the field's
// tools exchange (can-utils' candump -L, Vector's ASC and BLF).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TLogFormat : uint8_t { Pellarin = 0, Candump = 1, Asc = 2, Blf = 3 };

inline constexpr TLogFormat kLogFormats[] = {TLogFormat::Pellarin, TLogFormat::Candump, TLogFormat::Asc,
                                             TLogFormat::Blf};

// "pellarin", "candump", "asc", "blf": the words of the command line and
// the settings file.
std::string_view LogFormatName(TLogFormat format);
std::optional<TLogFormat> ParseLogFormat(std::string_view word);
// Every word, for messages: "pellarin, candump, asc or blf".
std::string LogFormatNames();

// The ending of the log's file after the flush's name ("050324_090703"):
// ".log" for the program's own log, the adapter log's file; ".candump.log"
// for candump, so that the field's tools take it by its last ending as
// they take candump's own logs and it never takes the adapter log's name;
// ".asc" for ASC, ".blf" for BLF.
std::string_view LogFormatExtension(TLogFormat format);

// Every ending a flush's file can have: a name is free for a flush only
// where it is free with each of them.
std::vector<std::string_view> LogFileEndings();
