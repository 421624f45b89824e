#include "emulator_process.h"

#include <signal.h>

#include <stdexcept>

namespace {

constexpr std::chrono::seconds kStartWait{10};
constexpr std::chrono::seconds kEndWait{60};

}  // namespace

TEmulatorProcess::TEmulatorProcess(bool lineModel, const std::string& recordPath,
                                   const std::vector<std::string>& more) {
  TChildOptions options;
  options.Argv = {PELLARIN_EMU_PATH, "--record", recordPath};
  if (lineModel) options.Argv.emplace_back("--line-model");
  options.Argv.insert(options.Argv.end(), more.begin(), more.end());
  child_ = std::make_unique<TChild>(options);
  // The first line it prints names the device to open.
  if (!child_->AwaitOutput(false, "\n", kStartWait)) throw std::runtime_error("pellarin-emu did not name its device");
  const std::string out = child_->Stdout();
  slavePath_ = out.substr(0, out.find('\n'));
}

TEmulatorProcess::~TEmulatorProcess() {
  try {
    Finish();
  } catch (...) {
    // Already reported by whoever finished it, or of no interest while unwinding.
  }
}

void TEmulatorProcess::Finish() {
  if (finished_) return;
  finished_ = true;
  child_->Signal(SIGTERM);
  // The soak's recording takes a while to write.
  if (child_->Wait(kEndWait) != 0) throw std::runtime_error("pellarin-emu did not end well");
}
