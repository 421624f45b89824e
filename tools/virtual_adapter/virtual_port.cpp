#include "virtual_port.h"

#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include "adapter_emulator.h"
#include "emulator_arguments.h"
#include "worker.h"

namespace {

TAdapterKind EmulatedKind(uint8_t kind) {
  switch (kind) {
    case akVarnel: return TAdapterKind::Varnel;
    case akSlcan: return TAdapterKind::Slcan;
    default: return TAdapterKind::Ostrik;
  }
}

class TVirtualAwarePort : public ISerialPort {
 public:
  explicit TVirtualAwarePort(uint8_t kind) : kind_(kind), line_(MakeSystemSerialPort()) {}
  ~TVirtualAwarePort() override { Close(); }

  bool Open(const std::string& portName) override {
    const std::optional<TVirtualAdapterAsk> asked = AskOfVirtualAdapter(portName);
    if (!asked) return line_->Open(portName);
    if (!asked->Error.empty()) {
      startError_ = EINVAL;
      return false;
    }
    TEmulatorOptions options = asked->Options;
    options.Kind = EmulatedKind(kind_);
    // The line model paces the emulator as a real adapter on a real line,
    // and the set-up delay gives the bring-up the time an adapter takes,
    // so that an operator sees each step of a run in the window.
    options.LineModel = true;
    options.SetUpDelayMs = kVirtualSetUpDelayMs;
    // A run may go on for hours: nothing of it is kept.
    options.Record = false;
    emulator_ = std::make_unique<TAdapterEmulator>(options);
    if (!emulator_->Start()) {
      startError_ = errno != 0 ? static_cast<uint32_t>(errno) : static_cast<uint32_t>(EIO);
      emulator_.reset();
      return false;
    }
    return line_->Open(emulator_->SlavePath());
  }
  bool Purge() override { return line_->Purge(); }
  bool SetEventMask(uint32_t mask) override { return line_->SetEventMask(mask); }
  bool GetState(TPortSettings& settings) override { return line_->GetState(settings); }
  bool SetState(const TPortSettings& settings) override { return line_->SetState(settings); }
  bool Escape(TLineFunction function) override { return line_->Escape(function); }
  bool SetTimeouts(const TCommTimeouts& timeouts) override { return line_->SetTimeouts(timeouts); }
  bool Read(uint8_t* buffer, uint32_t count, uint32_t& got) override { return line_->Read(buffer, count, got); }
  bool Write(const uint8_t* buffer, uint32_t count, uint32_t& written) override {
    return line_->Write(buffer, count, written);
  }
  void Close() override {
    line_->Close();
    emulator_.reset();
  }
  uint32_t LastError() const override { return startError_ != 0 ? startError_ : line_->LastError(); }
  TLineWait WaitIdle(int wakeFd, const timespec& until) override { return line_->WaitIdle(wakeFd, until); }
  TLineWait WaitInput(int wakeFd, const timespec& until) override { return line_->WaitInput(wakeFd, until); }

 private:
  uint8_t kind_;
  std::unique_ptr<ISerialPort> line_;
  std::unique_ptr<TAdapterEmulator> emulator_;
  uint32_t startError_ = 0;
};

}  // namespace

std::optional<TVirtualAdapterAsk> AskOfVirtualAdapter(const std::string& portName) {
  const std::string name = kVirtualPortName;
  if (portName.compare(0, name.size(), name) != 0) return std::nullopt;
  if (portName.size() > name.size() && portName[name.size()] != ' ') return std::nullopt;
  std::istringstream words(portName.substr(name.size()));
  std::vector<std::string> arguments;
  for (std::string word; words >> word;) arguments.push_back(word);
  TVirtualAdapterAsk ask;
  TEmulatorCommandLine line;
  if (!ParseEmulatorArguments(arguments, line, ask.Error)) return ask;
  if (line.Help || !line.RecordPath.empty() || !line.LinkPath.empty())
    ask.Error = "--help, --record and --link are for pellarin-emu on its own";
  ask.Options = line.Options;
  return ask;
}

std::unique_ptr<ISerialPort> MakeVirtualAwarePort(uint8_t adapterKind) {
  return std::make_unique<TVirtualAwarePort>(adapterKind);
}

void StartProgramWorker(TLinkBlock& block, TReceiveRecord* receive, TTriggerRecord* triggers) {
  auto worker = std::make_unique<TC1>(true);
  worker->Link = &block;
  worker->Receive = receive;
  worker->Triggers = triggers;
  // The factory runs on the worker thread at each open, where the run's
  // adapter kind is the worker's own to read.
  TC1* self = worker.get();
  worker->PortFactory = [self] { return MakeVirtualAwarePort(self->Run.AdapterKind); };
  worker->Resume();
  worker.release();  // it frees itself when it ends
}
