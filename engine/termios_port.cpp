// STUB: replaced by the termios2 serial port.
#include <cerrno>
#include "serial_port.h"
std::string DevicePath(const std::string& portName) {
  return portName.find('/') == std::string::npos ? "/dev/" + portName : portName;
}
namespace {
class StubPort : public ISerialPort {
 public:
  bool Open(const std::string&) override { return false; }
  bool Purge() override { return false; }
  bool SetEventMask(uint32_t) override { return false; }
  bool GetState(TPortSettings&) override { return false; }
  bool SetState(const TPortSettings&) override { return false; }
  bool Escape(TLineFunction) override { return false; }
  bool SetTimeouts(const TCommTimeouts&) override { return false; }
  bool Read(uint8_t*, uint32_t, uint32_t& got) override { got = 0; return false; }
  bool Write(const uint8_t*, uint32_t, uint32_t& w) override { w = 0; return false; }
  void Close() override {}
  uint32_t LastError() const override { return ENOENT; }
};
}
std::unique_ptr<ISerialPort> MakeSystemSerialPort() { return std::make_unique<StubPort>(); }
