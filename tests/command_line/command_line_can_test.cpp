// The command line with a CAN network interface as the port, on this
// machine's kernel: the usage it refuses, the rates it takes, and a run
// that tells why it cannot send.  Runs on a real CAN stack: tests/guest.

#include <sys/socket.h>
#include <linux/can.h>

#include "command_line_fixture.h"

namespace {

bool KernelHasCan() {
  const int fd = ::socket(PF_CAN, SOCK_RAW | SOCK_CLOEXEC, CAN_RAW);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

TEST_F(CommandLine, TheKindAndTheAdaptersRatesAreNotForACanInterface) {
  const fs::path fast = dir.Path() / "fast.ini";
  WriteBytes(fast, "Fast\r\n2000000\r\n4\r\n2\r\n238\r\n393\r\n100\r\n100\r\n1 0014 00000123 11\r\n");
  const std::string program = kProgram;
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{program, "--headless", "--port", "vcan0", "--template", TemplateFile().string(), "--kind", "ostrik"},
       "pellarin: --kind does not apply to vcan0, a CAN network interface, which is spoken to through SocketCAN\n"},
      {{program, "--headless", "--kind=varnel", "--port=can3", "--template", TemplateFile().string()},
       "pellarin: --kind does not apply to can3, a CAN network interface"},
      {{program, "--headless", "--port", "can0", "--template", fast.string()},
       "pellarin: Template " + fast.string() +
           ", line 1: the CAN bit rate 2000000 b/s is outside what a CAN interface takes, 1 to 1000000 b/s.\n"},
  };
  for (const auto& c : cases) {
    TChild child(Options(c.args));
    EXPECT_EQ(child.Wait(kEnd), 2) << c.message;
    EXPECT_TRUE(Contains(child.Stderr(), c.message)) << child.Stderr();
    EXPECT_EQ(child.Stdout(), "");
  }
}

// 10000 b/s is below what the serial adapters take, 300000 one they would
// round; a CAN interface runs at either as asked, so there is no note.
TEST_F(CommandLine, ARunOnACanInterfaceThatCannotBeReachedEndsWithStatus1AndSaysWhy) {
  for (const char* rate : {"10000", "300000"}) {
    WriteBytes(TemplateFile(), std::string("Slow\r\n") + rate + "\r\n4\r\n2\r\n238\r\n393\r\n100\r\n100\r\n"
                                                                 "1 0014 00000123 11\r\n");
    std::vector<std::string> args = Args({"--seconds", "1"});
    args[3] = "vcan97";
    TChild child(Options(args));
    ASSERT_EQ(child.Wait(kEnd), 1) << child.Stderr();
    const std::string why = KernelHasCan() ? "-/No such device"
                                           : "no SocketCAN in this kernel (modprobe can-raw)/Address family not "
                                             "supported by protocol";
    EXPECT_TRUE(Contains(child.Stderr(), "pellarin: the run never reached Exchange; last error: " + why + "\n"))
        << child.Stderr();
    EXPECT_FALSE(Contains(child.Stderr(), "note:")) << child.Stderr();
    const std::vector<TRow> rows = TableOf(child.Stdout());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Sent, 0u);
  }
}

}  // namespace
