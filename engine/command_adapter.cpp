#include "command_adapter.h"

#include "command_exchange.h"
#include "worker.h"

namespace {

class TCommandAdapter : public TAdapterDriver {
 public:
  explicit TCommandAdapter(TC1& worker) : w_(worker) {}

  void Open() override { w_.OpenSerialLine(kCommandLineBaud, kFlagBinary); }
  bool BringUp() override { return w_.RunBringUpSteps(); }
  bool SendFrame(uint32_t canId, const uint8_t* data, uint8_t length) override {
    return w_.SendCommand(canId, kCanFrameCode, data, length);
  }
  void ShutDown() override { w_.RunShutDownSteps(); }
  void Close() override {
    if (w_.Port) w_.Port->Close();
  }
  TLineWait WaitIdle(int wakeFd, const timespec& until, uint32_t& error) override {
    const TLineWait result = w_.Port->WaitIdle(wakeFd, until);
    if (result == TLineWait::Gone) error = w_.Port->LastError();
    return result;
  }

 private:
  TC1& w_;
};

}  // namespace

std::unique_ptr<TAdapterDriver> MakeCommandAdapter(TC1& worker) {
  return std::make_unique<TCommandAdapter>(worker);
}
