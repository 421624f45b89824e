// pellarin-emu: a CAN adapter on a pseudo-terminal, for trying the program
// without the hardware and for scripts that look at what it sent.

#include <csignal>
#include <ctime>
#include <fstream>
#include <memory>
#include <iostream>
#include <string>
#include <vector>

#include "adapter_emulator.h"
#include "device_link.h"
#include "emulator_arguments.h"
#include "process_start.h"

namespace {

// A closed terminal (SIGHUP) ends the emulator as Ctrl+C does: a --link
// name left behind would point at the /dev/pts/N that the next terminal
// gets, and a run retrying that name would write into somebody's shell.
sigset_t EndSignals() { return HeededSignals({SIGINT, SIGTERM, SIGHUP}); }

// Waits for an end signal; the device's stable name goes as soon as the
// device itself vanishes.
void WaitForTheEnd(const sigset_t& signals, const TAdapterEmulator& emulator, TDeviceLink* link) {
  const timespec poll{0, 50'000'000};
  while (sigtimedwait(&signals, nullptr, &poll) < 0) {
    if (link != nullptr && emulator.HungUp()) link->Remove();
  }
}

bool WriteRecording(const std::string& path, const std::vector<TRecordedFrame>& frames) {
  if (path.empty()) {
    WriteFrameRecords(std::cout, frames);
    return static_cast<bool>(std::cout.flush());
  }
  std::ofstream file(path);
  WriteFrameRecords(file, frames);
  file.close();
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  SteadyStandardStreams();
  TEmulatorCommandLine line;
  std::string error;
  if (!ParseEmulatorArguments(std::vector<std::string>(argv + 1, argv + argc), line, error)) {
    std::cerr << "pellarin-emu: " << error << "\n" << EmulatorUsage();
    return 2;
  }
  if (line.Help) {
    std::cout << EmulatorUsage();
    return 0;
  }
  for (const std::string& note : line.Notes) std::cerr << "pellarin-emu: note: " << note << "\n";
  // Blocked before the emulator's thread exists, so that the wait for the end gets them.
  const sigset_t signals = EndSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  TAdapterEmulator emulator(line.Options);
  if (!emulator.Start()) {
    std::perror("pellarin-emu: no pseudo-terminal");
    return 1;
  }
  std::unique_ptr<TDeviceLink> link;
  if (!line.LinkPath.empty()) {
    link = std::make_unique<TDeviceLink>(line.LinkPath, emulator.SlavePath());
    if (!link->Ok()) {
      std::perror(("pellarin-emu: cannot link " + line.LinkPath).c_str());
      return 1;
    }
  }
  std::cout << emulator.SlavePath() << std::endl;
  WaitForTheEnd(signals, emulator, link.get());
  if (link) link->Remove();
  emulator.Stop();
  for (const std::string& problem : emulator.SequenceProblems()) std::cerr << "sequence: " << problem << "\n";
  if (!WriteRecording(line.RecordPath, emulator.Frames())) {
    const std::string where = line.RecordPath.empty() ? "standard output" : "'" + line.RecordPath + "'";
    std::cerr << "pellarin-emu: cannot write the recording to " << where << "\n";
    return 1;
  }
  return 0;
}
