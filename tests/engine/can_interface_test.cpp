// Which port names are CAN network interfaces, from a fake sysfs and /dev.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "can_interface.h"
#include "test_dir.h"

namespace fs = std::filesystem;

namespace {

class CanInterface : public ::testing::Test {
 protected:
  void AddLink(const std::string& name, int type) {
    fs::create_directories(Sys() / "class" / "net" / name);
    std::ofstream(Sys() / "class" / "net" / name / "type") << type << "\n";
  }
  void AddDevice(const std::string& name) {
    fs::create_directories(Dev());
    std::ofstream(Dev() / name) << "";
  }
  bool IsCan(const std::string& port) const { return IsCanInterfaceName(port, Sys(), Dev()); }
  fs::path Sys() const { return dir_.Path() / "sys"; }
  fs::path Dev() const { return dir_.Path() / "dev"; }

 private:
  TTestDir dir_;
};

TEST_F(CanInterface, ALinkOfTypeCanIsOneWhateverItsName) {
  AddLink("can0", 280);
  AddLink("bench_bus", 280);
  AddLink("eth0", 1);
  AddLink("can9", 1);  // named like one, but the system says otherwise
  EXPECT_TRUE(IsCan("can0"));
  EXPECT_TRUE(IsCan("bench_bus"));
  EXPECT_FALSE(IsCan("eth0"));
  EXPECT_FALSE(IsCan("can9"));
}

TEST_F(CanInterface, AnAbsentInterfaceIsOneByItsNameUnlessADeviceHasIt) {
  AddDevice("can3");  // a character device some driver calls so
  for (const char* name : {"can0", "can12", "vcan0", "vxcan1", "slcan0"}) EXPECT_TRUE(IsCan(name)) << name;
  for (const char* name : {"can3", "can", "vcan", "canx", "ttyUSB0", "COM1", "Virtual adapter"})
    EXPECT_FALSE(IsCan(name)) << name;
}

TEST_F(CanInterface, PathsAndNamesNoInterfaceCanHaveAreSerialPorts) {
  AddLink("can0", 280);
  for (const char* port : {"/dev/can0", "can0/", "", ".", "..", "can0 x", "can:0", "averylongname0123"})
    EXPECT_FALSE(IsCan(port)) << port;
}

TEST_F(CanInterface, TheListHoldsTheCanLinksInNaturalOrder) {
  AddLink("can10", 280);
  AddLink("vcan0", 280);
  AddLink("can2", 280);
  AddLink("lo", 772);
  AddLink("eth0", 1);
  EXPECT_EQ(SystemCanInterfaces(Sys()), (std::vector<std::string>{"can2", "can10", "vcan0"}));
  TTestDir empty;
  EXPECT_TRUE(SystemCanInterfaces(empty.Path()).empty());
}

}  // namespace
