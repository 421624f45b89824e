#include "worker_run.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "bench_figure.h"
#include "command_exchange.h"
#include "cpu_wait.h"
#include "frame_record.h"
#include "slcan_protocol.h"
#include "thread_cpu.h"
#include "worker.h"

namespace {

constexpr auto kStepWait = std::chrono::seconds(10);
const char* const kRecordName = "emulator.rec";

bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout = kStepWait) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

int64_t NowNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

uint32_t IdKey(uint32_t canId) {
  uint8_t bytes[4];
  EncodeCanId(canId, bytes);
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

}  // namespace

std::vector<std::string> EmulatorKindArguments(uint8_t kind) {
  if (kind == akSlcan) return {"--kind", "slcan"};
  if (kind == akVarnel) return {"--kind", "varnel"};
  return {};
}

void SleepSeconds(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

TWorkerRun::TWorkerRun(const TRunSpec& plan)
    : block_(std::make_unique<TLinkBlock>()),
      kind_(plan.Kind),
      adapterLog_(plan.AdapterLog),
      canLog_(plan.CanLog),
      preciseTiming_(plan.PreciseTiming) {
  if (plan.Slots.size() > 255) throw std::invalid_argument("a template holds at most 255 frames");
  block_->ExeDir = folder_.DirWithSlash();
  block_->Command.store(stWorkerDone);
  for (const TSlotSpec& s : plan.Slots) {
    const int index = block_->MessageCount++;
    TFrameContent frame;
    frame.CanId = s.CanId;
    frame.Period = s.Period;
    frame.Length = s.Length;
    for (int i = 0; i < 8; ++i) frame.Data[i] = static_cast<uint8_t>(index * 8 + i);
    frame.Rules = s.Rules;
    if (const std::string wrong = ValidateRules(s.Rules, s.Length); !wrong.empty())
      throw std::invalid_argument("slot " + std::to_string(index) + ": " + wrong);
    StoreFrame(*block_, index, frame);
    block_->Messages[index].Enabled.store(s.Enabled ? 1 : 0);
    if (!slotOfId_.emplace(IdKey(s.CanId), index).second)
      throw std::invalid_argument("two slots go out with the same identifier");
  }
  emulator_ = std::make_unique<TEmulatorProcess>(plan.LineModel, (Folder() / kRecordName).string(),
                                                 EmulatorKindArguments(plan.Kind));
  // A worker that has not quite ended yet bears the same name.
  const std::set<pid_t> earlier = ThreadsNamed(kWorkerThreadName);
  auto* worker = new TC1(true);
  worker->Link = block_.get();
  worker->PortFactory = MakeSystemSerialPort;
  worker->WakeMargin = plan.WakeMargin;
  worker->Resume();
  workerAlive_ = true;
  if (!WaitUntil([&] { return block_->Command.load() == cmdAlive; })) {
    // The worker holds the block from here on: never free it under its feet.
    static_cast<void>(block_.release());
    throw std::runtime_error("the worker did not start polling");
  }
  // The thread names itself before it polls.
  for (const pid_t tid : ThreadsNamed(kWorkerThreadName))
    if (earlier.count(tid) == 0) workerTid_ = tid;
}

TWorkerRun::~TWorkerRun() {
  try {
    Finish();
  } catch (...) {
    // Reported by the caller's own Finish, or of no interest while unwinding.
  }
}

void TWorkerRun::Start() {
  TRunParams p;
  p.PortName = emulator_->SlavePath();
  p.CanBaud = 500000;
  p.SamplePoint = 80;
  p.SjwPercent = 15;
  p.AdapterLog = adapterLog_;
  p.CanLog = canLog_;
  p.PreciseTiming = preciseTiming_;
  p.AdapterKind = kind_;
  PublishRunParams(*block_, p);
  block_->Command.store(cmdAlive | cmdRun, std::memory_order_release);
  if (!WaitUntil([&] { return block_->State.load() == lsExchange; }))
    throw std::runtime_error("the worker did not reach the transmit loop");
  startNanos_ = NowNanos();
  workerCpuAtStart_ = workerTid_ != 0 ? ThreadCpuNanos(workerTid_) : -1;
  workerDelay_ = RunDelayNanos(getpid(), gettid());
  emulatorDelay_ = RunDelayNanos(emulator_->Pid());
  stolen_ = StolenNanos();
}

void TWorkerRun::Stop() {
  const int64_t workerCpu = workerCpuAtStart_ >= 0 ? ThreadCpuNanos(workerTid_) : -1;
  const auto elapsed = static_cast<double>(NowNanos() - startNanos_);
  workerCpu_ = workerCpu >= 0 ? static_cast<double>(workerCpu - workerCpuAtStart_) / elapsed : -1;
  workerWait_ = static_cast<double>(RunDelayNanos(getpid(), gettid()) - workerDelay_) / elapsed;
  emulatorWait_ = static_cast<double>(RunDelayNanos(emulator_->Pid()) - emulatorDelay_) / elapsed;
  const auto cpus = static_cast<double>(std::thread::hardware_concurrency());
  stolenShare_ = static_cast<double>(StolenNanos() - stolen_) / (elapsed * cpus);
  block_->Command.store(cmdAlive, std::memory_order_release);
  // A full log takes its time to reach the disk.
  if (!WaitUntil([&] { return block_->RunActive.load() == 0 && block_->Command.load() == cmdAlive; },
                 std::chrono::minutes(2)))
    throw std::runtime_error("the run did not end after Stop");
}

void TWorkerRun::Finish() {
  if (workerAlive_) {
    workerAlive_ = false;
    if (RequestWorkerEnd(*block_) &&
        !WaitUntil([&] { return block_->Command.load() == stWorkerDone; }, std::chrono::minutes(2))) {
      static_cast<void>(block_.release());
      throw std::runtime_error("the worker did not end");
    }
    // It frees itself right after its last store.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Kept, ended, for what it said about the sequence.
  emulator_->Finish();
}

std::string TWorkerRun::CpuWaitText() const {
  auto percent = [](double share) { return Fixed(share * 100, 1) + "%"; };
  return "CPU wait: worker " + percent(workerWait_) + ", emulator " + percent(emulatorWait_) +
         ", stolen by the host " + percent(stolenShare_);
}

uint32_t TWorkerRun::SentCount(std::size_t slot) const { return block_->Messages[slot].SentCount.load(); }

TFrameContent TWorkerRun::LoadedFrame(std::size_t slot) const { return FrameOf(block_->Messages[slot]); }

void TWorkerRun::ForEachWireFrame(const std::function<void(const TWireFrame&)>& visit) const {
  std::ifstream in(Folder() / kRecordName);
  if (!in) throw std::runtime_error("no recording from the emulator");
  std::string line;
  TWireFrame wire;
  while (std::getline(in, line)) {
    const std::optional<TRecordedFrame> frame = ParseFrameRecord(line);
    if (!frame) throw std::runtime_error("a malformed recording line: " + line);
    uint32_t key = 0;
    if (!WireFrameOf(*frame, key, wire.Data)) continue;
    const auto slot = slotOfId_.find(key);
    wire.Slot = slot == slotOfId_.end() ? -1 : slot->second;
    wire.Nanos = frame->Nanos;
    visit(wire);
  }
}

bool TWorkerRun::WireFrameOf(const TRecordedFrame& frame, uint32_t& key, std::vector<uint8_t>& data) const {
  const std::vector<uint8_t>& b = frame.Bytes;
  if (kind_ == akSlcan) {
    // A frame line without its CR.
    const std::string text(b.begin(), b.end());
    const std::optional<TSlcanFrame> parsed = ParseSlcanFrame(text.substr(0, text.empty() ? 0 : text.size() - 1));
    if (!parsed) return false;
    key = IdKey(parsed->Extended ? parsed->Id | 0x80000000u : parsed->Id);
    data.assign(parsed->Data.begin(), parsed->Data.begin() + parsed->Length);
    return true;
  }
  if (b.size() < 6 || b[0] != kCanFrameCode) return false;
  key = uint32_t{b[2]} << 24 | uint32_t{b[3]} << 16 | uint32_t{b[4]} << 8 | b[5];
  data.assign(b.begin() + 6, b.end());
  return true;
}

void TWorkerRun::ForEachCanFrame(const std::function<void(int slot, int64_t nanos)>& visit) const {
  ForEachWireFrame([&](const TWireFrame& frame) { visit(frame.Slot, frame.Nanos); });
}

std::vector<std::string> TWorkerRun::SequenceProblems() const {
  std::istringstream in(emulator_->Complaints());
  std::vector<std::string> problems;
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) problems.push_back(line);
  return problems;
}
