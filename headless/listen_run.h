#pragma once
// A run without a template (--port PORT --receive FILE): it sends nothing,
// brings the port up as a run does and hears the bus until it ends as a
// run ends.  Its bit rate is --bit-rate's; on a CAN network interface
// without it, the interface is taken at the rate it is set to.

#include <optional>
#include <string>

#include "headless_options.h"
#include "template_run.h"

// The run with no frames, for the options' port and kind (already decided);
// nullopt with the reason in error when the port cannot hear or needs a
// bit rate that was not given.
std::optional<TTemplateRun> ListenRun(const THeadlessOptions& options, std::string& error);
