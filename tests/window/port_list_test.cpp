// The serial-port list, from a fake sysfs tree, with the built-in virtual
// adapter in front.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "port_list.h"
#include "test_dir.h"
#include "virtual_port.h"

namespace fs = std::filesystem;

namespace {

class TFakeSysfs {
 public:
  // A tty entry; with a device behind it when device is set, and a UART
  // type file when type is not empty.
  void Add(const std::string& name, bool device, const std::string& type = {}) {
    const fs::path entry = Tty() / name;
    fs::create_directories(entry);
    if (device) fs::create_directories(entry / "device");
    if (!type.empty()) std::ofstream(entry / "type") << type << "\n";
  }
  fs::path Tty() const { return dir_.Path() / "class" / "tty"; }
  const fs::path& Root() const { return dir_.Path(); }

 private:
  TTestDir dir_;
};

TEST(PortList, ListsPresentDevicesInNaturalOrder) {
  TFakeSysfs sys;
  sys.Add("ttyUSB0", true);
  sys.Add("ttyUSB1", false);         // left behind by an unplugged adapter
  sys.Add("ttyACM10", true);
  sys.Add("ttyACM2", true);
  sys.Add("ttyS0", true, "4");       // a 16550A
  sys.Add("ttyS10", true, "4");
  sys.Add("ttyS1", true, "0");       // a placeholder of the serial driver
  sys.Add("ttyS2", true);            // no UART type to be had
  sys.Add("tty0", true);             // consoles and others are no serial ports
  sys.Add("console", true);
  sys.Add("ptmx", true);
  sys.Add("ttyUSBx", true);
  const std::vector<std::string> expected = {"/dev/ttyACM2", "/dev/ttyACM10", "/dev/ttyS0", "/dev/ttyS10",
                                             "/dev/ttyUSB0"};
  EXPECT_EQ(SystemSerialPorts(sys.Root()), expected);
}

TEST(PortList, ChoicesOfferTheVirtualAdapterFirstThenTheDevices) {
  TFakeSysfs sys;
  sys.Add("ttyUSB1", true);
  sys.Add("ttyUSB0", true);
  sys.Add("ttyS0", true, "0");
  EXPECT_EQ(PortChoices(sys.Root()), (std::vector<std::string>{kVirtualPortName, "/dev/ttyUSB0", "/dev/ttyUSB1"}));
  // Without any serial device, the virtual adapter is still there to pick.
  TTestDir empty;
  EXPECT_EQ(PortChoices(empty.Path()), std::vector<std::string>{kVirtualPortName});
}

TEST(PortList, CanInterfacesFollowTheSerialPortsByName) {
  TFakeSysfs sys;
  sys.Add("ttyUSB0", true);
  for (const auto& [name, type] : {std::pair{"vcan0", "280"}, {"can10", "280"}, {"can2", "280"}, {"eth0", "1"},
                                   {"lo", "772"}}) {
    fs::create_directories(sys.Root() / "class" / "net" / name);
    std::ofstream(sys.Root() / "class" / "net" / name / "type") << type << "\n";
  }
  EXPECT_EQ(PortChoices(sys.Root()),
            (std::vector<std::string>{kVirtualPortName, "/dev/ttyUSB0", "can2", "can10", "vcan0"}));
}

TEST(PortList, DeviceLinksAreFollowed) {
  TFakeSysfs sys;
  const fs::path devices = sys.Root() / "devices";
  fs::create_directories(devices / "usb1");
  sys.Add("ttyUSB0", false);
  fs::create_directory_symlink(devices / "usb1", sys.Tty() / "ttyUSB0" / "device");
  sys.Add("ttyUSB1", false);
  fs::create_directory_symlink(devices / "gone", sys.Tty() / "ttyUSB1" / "device");  // dangling
  EXPECT_EQ(SystemSerialPorts(sys.Root()), std::vector<std::string>{"/dev/ttyUSB0"});
}

TEST(PortList, EmptyWhenNothingCanBeListed) {
  TTestDir dir;
  EXPECT_TRUE(SystemSerialPorts(dir.Path()).empty());
  EXPECT_TRUE(SystemSerialPorts(dir.Path() / "missing").empty());
}

TEST(PortList, NaturalOrderComparesDigitRunsByValue) {
  struct TCase {
    const char* A;
    const char* B;
    bool Less;
  };
  const TCase cases[] = {
      {"ttyS2", "ttyS10", true},  {"ttyS10", "ttyS2", false}, {"ttyS9", "ttyS9", false},
      {"ttyS02", "ttyS2", false}, {"ttyS2", "ttyS02", false}, {"ttyACM0", "ttyS0", true},
      {"ttyS", "ttyS0", true},    {"ttyS1a", "ttyS1b", true}, {"ttyS100", "ttyS99", false},
  };
  for (const TCase& c : cases) EXPECT_EQ(NaturalLess(c.A, c.B), c.Less) << c.A << " < " << c.B;
}

}  // namespace
