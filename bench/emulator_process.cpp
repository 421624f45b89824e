#include "emulator_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <stdexcept>
#include <vector>

namespace {

constexpr std::chrono::seconds kStartWait{10};

}  // namespace

TEmulatorProcess::TEmulatorProcess(bool lineModel, const std::string& recordPath,
                                   const std::string& problemsPath) {
  std::vector<std::string> args{PELLARIN_EMU_PATH, "--record", recordPath};
  if (lineModel) args.emplace_back("--line-model");
  child_ = std::make_unique<TChildProcess>(args, STDOUT_FILENO, problemsPath);
  // The first line it prints names the device to open.
  const std::optional<std::string> device = child_->ReadLine(kStartWait);
  if (!device) {
    child_.reset();
    throw std::runtime_error("pellarin-emu did not name its device");
  }
  slavePath_ = *device;
}

TEmulatorProcess::~TEmulatorProcess() {
  try {
    Finish();
  } catch (...) {
    // Already reported by whoever finished it, or of no interest while unwinding.
  }
}

void TEmulatorProcess::Finish() {
  if (!child_) return;
  const std::unique_ptr<TChildProcess> child = std::move(child_);
  const int status = child->Terminate();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("pellarin-emu did not end well");
}
