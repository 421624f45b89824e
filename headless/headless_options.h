#pragma once
// The command line of a run without a window:
//   pellarin --headless --port PORT --template FILE [--kind ostrik|varnel|slcan]
//            [--seconds S] [--adapter-log] [--can-log] [--log-dir DIR]
//            [--control FILE] [--log-format pellarin|candump|asc|blf]
//            [--precise-timing] [--data-bit-rate N] [--data-sample-point P]
//   pellarin --template-from RECORDING [--bit-rate N]   (template_from_command.h)
//   pellarin --help | --version
// pellarin-cli takes the same, --headless or not (command_line_program.h).

#include <optional>
#include <string>
#include <vector>

#include "data_phase_text.h"
#include "log_format.h"

struct THeadlessOptions {
  bool Help = false;
  bool Version = false;
  std::string Port;
  std::string TemplatePath;
  uint8_t AdapterKind = 0;  // ak...: Ostrik, Varnel, slcan
  bool KindGiven = false;   // --kind was on the command line
  std::optional<double> Seconds;
  bool AdapterLog = false;
  bool CanLog = false;
  std::optional<std::string> LogDir;
  std::optional<std::string> ControlPath;  // "-": standard input
  std::optional<TLogFormat> LogFormat;     // of the CAN log; pellarin when not given
  bool PreciseTiming = false;
  // The data phase of CAN FD frames with bit-rate switching: its bit rate
  // in bit/s (none given: the data phase is counted at the nominal rate)
  // and its sample point in percent.
  std::optional<uint32_t> DataBitRate;
  uint32_t DataSamplePoint = kDefaultDataSamplePoint;
};

// True when the arguments ask the window's program for the command line
// (--headless, --help or --version) rather than the window.
bool WantsCommandLine(const std::vector<std::string>& arguments);

// An option of the command line given without --headless, which the window
// would otherwise quietly ignore; nullopt when there is none.
std::optional<std::string> OptionWithoutHeadless(const std::vector<std::string>& arguments);

// Reads the arguments; false with a message in error when they do not
// make a run.  "--name value" and "--name=value" are both taken.
bool ParseHeadlessOptions(const std::vector<std::string>& arguments, THeadlessOptions& options,
                          std::string& error);
