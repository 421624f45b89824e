#pragma once
// A stable name for the emulated device, as udev keeps /dev/serial/by-id
// names for a real adapter: a symbolic link that points at the device for
// as long as it lasts and goes with it.

#include <string>

class TDeviceLink {
 public:
  // Points path at device, in one step, over whatever link was there (a
  // device that came back replaces the old one's name).  Ok() is false
  // (errno set) when that fails.
  TDeviceLink(std::string path, std::string device);
  ~TDeviceLink();  // Remove()
  TDeviceLink(const TDeviceLink&) = delete;
  TDeviceLink& operator=(const TDeviceLink&) = delete;

  bool Ok() const { return ok_; }
  // Takes the link away, unless by now it points at another device.
  void Remove();

 private:
  std::string path_;
  std::string device_;
  bool ok_ = false;
};
