#include "run_outcome.h"

#include <cerrno>

#include "os_message.h"

int ExitStatusOf(const TRunOutcome& outcome, std::vector<std::string>& lines) {
  if (!outcome.ReachedExchange) {
    lines.push_back("the run never reached Exchange; last error: " + outcome.LastError);
  } else if (!outcome.InExchangeAtEnd) {
    lines.push_back("the run ended while the link was not in Exchange (" + outcome.StatusAtEnd + ", error " +
                    outcome.ErrorsAtEnd + "): frames due then were not sent");
  }
  if (outcome.LogWriteError != 0) {
    lines.push_back("a log file could not be written into " + outcome.LogFolder + ": " +
                    SystemMessage(outcome.LogWriteError) + "; its lines are lost");
  }
  if (outcome.TableError != 0) {
    lines.push_back("the table of frames could not be written to standard output: " +
                    SystemMessage(static_cast<uint32_t>(outcome.TableError)));
  }
  if (outcome.ReceiveError != 0) {
    lines.push_back("the receive file " + outcome.ReceiveFile + " did not get " +
                    std::to_string(outcome.ReceiveUnwritten) + " of the run's frames: " +
                    (outcome.ReceiveError == EPIPE ? std::string("its reader went away")
                                                   : SystemMessage(static_cast<uint32_t>(outcome.ReceiveError))));
  }
  if (outcome.ReceiveGivenUp)
    lines.push_back("the receive file " + outcome.ReceiveFile + " took nothing more at the end: its last frames are lost");
  if (outcome.ReceiveLostAny)
    lines.push_back("frames of the bus are missing from the receive file " + outcome.ReceiveFile + ": " +
                    outcome.ReceiveLost);
  if (!outcome.ReachedExchange) return kExitNoExchange;
  return lines.empty() ? kExitDone : kExitLoss;
}
