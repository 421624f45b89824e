#pragma once
// A run without a window: the same worker, link block, template reader,
// serial layer, retries and log files as the window's, driven from the
// command line and watched from standard error.

#include <string>
#include <vector>

// Runs as the arguments say and returns the exit status: 0 when the run
// reached Exchange and ended by request, 1 when it never reached
// Exchange, 2 for a usage error or a template that cannot be used (nothing
// is sent then), 3 when it reached Exchange but something was lost (a log
// file, the table, frames while the link was away at the end), 128 + the
// signal when a second SIGINT or SIGTERM ends it at once.
int RunCommandLine(const std::vector<std::string>& arguments);
