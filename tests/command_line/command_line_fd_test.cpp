// CAN FD frames on the serial kinds, through the real program: none of
// them carries FD, so a template with an enabled FD frame is refused at
// Start, before the adapter sees a byte, and no FD frame ever goes out cut
// to 8 bytes.

#include "command_line_fixture.h"

namespace {

const std::string kHead = "FD bench\r\n500000\r\n4\r\n2\r\n238\r\n393\r\n100\r\n100\r\n";

TEST_F(CommandLine, AnEnabledFdFrameIsRefusedAtStartOnEverySerialKind) {
  // The classic frame first: the refusal names the FD frame and its line.
  WriteBytes(TemplateFile(), kHead +
                                 "1 0014 00000123 11 22 33\r\n"
                                 "1 0014 FD+BRS 000001A0 00 01 02 03 04 05 06 07 08 09 0A 0B\r\n");
  const struct {
    const char* kind;
    TAdapterKind emulated;
    const char* article;
  } cases[] = {
      {"ostrik", TAdapterKind::Ostrik, "an Ostrik"},
      {"varnel", TAdapterKind::Varnel, "a Varnel"},
      {"slcan", TAdapterKind::Slcan, "an slcan"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    StartCase({.Kind = c.emulated});
    TChild child(Options(Args({"--kind", c.kind, "--seconds", "1"})));
    EXPECT_EQ(child.Wait(kEnd), 2);
    const std::string err = child.Stderr();
    EXPECT_TRUE(Contains(err, "Template " + TemplateFile().string() + ", line 9: the frame with identifier 1A0h is a "
                                                                      "CAN FD frame, which "))
        << err;
    EXPECT_TRUE(Contains(err, std::string(c.article) + " adapter cannot carry")) << err;
    EXPECT_TRUE(Contains(err, "SocketCAN interface with CAN FD on")) << err;
    EXPECT_EQ(child.Stdout(), "");
    EXPECT_EQ(emulator->FrameCount(), 0u) << "something was sent";
  }
}

TEST_F(CommandLine, AnFdFrameThatIsOffDoesNotStopAClassicRun) {
  WriteBytes(TemplateFile(), kHead +
                                 "1 0014 00000123 11 22 33\r\n"
                                 "0 0014 FD 000001A0 00 01 02 03 04 05 06 07 08 09 0A 0B\r\n");
  StartEmulator();
  TChild child(Options(Args({"--seconds", "1"})));
  EXPECT_EQ(child.Wait(kEnd), 0) << child.Stderr();
  EXPECT_GT(ReceivedWithId(emulator->Frames(), 0x123), 0u);
  EXPECT_EQ(ReceivedWithId(emulator->Frames(), 0x1A0), 0u);
}

}  // namespace
