#pragma once
// What every benchmark shares: one worker thread on its own link block
// against one emulated adapter on a pseudo-terminal, driven the way the
// window drives it (run parameters, then whole command words).

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "emulator_process.h"
#include "frame_content.h"
#include "frame_record.h"
#include "link_block.h"
#include "test_dir.h"
#include "wake_margin.h"

struct TSlotSpec {
  uint32_t CanId = 0;   // bit 31 marks a 29-bit identifier
  uint32_t Period = 0;  // milliseconds
  uint8_t Length = 8;   // data bytes
  bool Enabled = true;
  TFrameRules Rules{};  // counter and checksum, none by default
};

struct TRunSpec {
  std::vector<TSlotSpec> Slots;
  uint8_t Kind = akOstrik;  // of the adapter and the emulator: ak...
  bool LineModel = false;
  bool AdapterLog = false;
  bool CanLog = false;
  // How the transmit loop passes the time in which nothing is due, as the
  // operator chooses it: sleeping with the wake-up margin (the default),
  // or spinning for the whole run (precise timing).
  bool PreciseTiming = false;
  TWakeMargin WakeMargin;
};

// One CAN frame as the emulator received it.
struct TWireFrame {
  int Slot = -1;       // by identifier; -1 for none
  int64_t Nanos = 0;   // CLOCK_MONOTONIC ns at which its last byte arrived
  std::vector<uint8_t> Data;
};

class TWorkerRun {
 public:
  // Starts the emulator and a polling worker.  Throws on failure.
  explicit TWorkerRun(const TRunSpec& plan);
  ~TWorkerRun();
  TWorkerRun(const TWorkerRun&) = delete;
  TWorkerRun& operator=(const TWorkerRun&) = delete;

  // Presses Start; returns once the scheduler is sending.
  void Start();
  // Presses Stop; returns once the run has ended and its log is written.
  void Stop();
  // Ends the worker and the emulator; the recording is complete afterwards.
  void Finish();

  uint32_t SentCount(std::size_t slot) const;
  // The frame slot holds, as loaded (rules included).
  TFrameContent LoadedFrame(std::size_t slot) const;
  // Between Start and Stop: the share of the time the worker's and the
  // emulator's threads stood ready without a CPU.  Near 0 on a quiet machine.
  double WorkerCpuWait() const { return workerWait_; }
  double EmulatorCpuWait() const { return emulatorWait_; }
  // "CPU wait: worker 1%, emulator 0%, stolen by the host 0%", for a
  // figure's detail.
  std::string CpuWaitText() const;
  // Between Start and Stop: the worker thread's CPU time over the wall
  // time, the share of one core its run took; -1 when it could not be read.
  double WorkerCpu() const { return workerCpu_; }
  // The program folder, where the log files go.
  const std::filesystem::path& Folder() const { return folder_.Path(); }

  // After Finish: every CAN frame the emulator received, in order, with the
  // slot it belongs to (by identifier; -1 for none) and the moment its last
  // byte arrived (CLOCK_MONOTONIC ns).
  void ForEachCanFrame(const std::function<void(int slot, int64_t nanos)>& visit) const;
  // The same with the frames' data bytes.
  void ForEachWireFrame(const std::function<void(const TWireFrame&)>& visit) const;
  // After Finish: what the emulator found out of sequence.
  std::vector<std::string> SequenceProblems() const;

 private:
  // A recorded command that is a CAN frame: its identifier as the key of
  // slotOfId_, and its data bytes.
  bool WireFrameOf(const TRecordedFrame& frame, uint32_t& key, std::vector<uint8_t>& data) const;

  TTestDir folder_;
  std::unique_ptr<TLinkBlock> block_;
  std::unique_ptr<TEmulatorProcess> emulator_;
  std::unordered_map<uint32_t, int> slotOfId_;  // the four identifier bytes of the command adapters' form
  uint8_t kind_ = akOstrik;
  bool adapterLog_ = false;
  bool canLog_ = false;
  bool preciseTiming_ = false;
  bool workerAlive_ = false;
  pid_t workerTid_ = 0;  // 0: not found
  int64_t startNanos_ = 0, workerDelay_ = 0, emulatorDelay_ = 0;  // at Start
  double workerWait_ = 0, emulatorWait_ = 0;
  int64_t workerCpuAtStart_ = -1;
  double workerCpu_ = -1;
  int64_t stolen_ = 0;       // at Start
  double stolenShare_ = 0;   // of all CPUs' time between Start and Stop
};

void SleepSeconds(double seconds);

// What pellarin-emu is told of the adapter kind (ak...).
std::vector<std::string> EmulatorKindArguments(uint8_t kind);
