// Error frames as CAN controllers' drivers send them, read into the texts
// of the error line; and the texts of every SocketCAN error code.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "can_error_frame.h"
#include "link_error.h"

namespace {

// Builds SocketCAN error frames from class bits and data bytes, lets ErrorFrameProblems turn each
// into a mask of problem bits and ErrorProblemsText turn that mask into words, and compares the
// words with what the operator should read. A plain data frame goes through the same test and must
// give a mask of 0. A second test starts one step later: it hands codes and arguments to
// LinkErrorText, which joins them with the port name and bit rate of the run.
can_frame ErrorFrame(canid_t classes, std::initializer_list<uint8_t> data) {
  can_frame f{};
  // CAN_ERR_FLAG turns can_id from an identifier into a set of error classes; without it the frame
  // would count as data and give no problems.
  f.can_id = CAN_ERR_FLAG | classes;
  f.len = CAN_ERR_DLC;
  // The list fills the data from byte 0 and the rest stay 0 from the initializer. It may hold at
  // most eight bytes, as the index is not checked.
  int i = 0;
  for (uint8_t b : data) f.data[i++] = b;
  return f;
}

struct TFrameCase {
  const char* Name;
  can_frame Frame;
  const char* Text;  // nullptr: no error frame at all
};

// GoogleTest finds this by argument-dependent lookup, so a failing case shows its name instead of
// the raw bytes of the struct.
void PrintTo(const TFrameCase& c, std::ostream* out) { *out << c.Name; }

class CanErrorFrame : public ::testing::TestWithParam<TFrameCase> {};

TEST_P(CanErrorFrame, ReadsAsTheOperatorIsTold) {
  const TFrameCase& c = GetParam();
  const uint32_t problems = ErrorFrameProblems(c.Frame);
  if (!c.Text) {
    EXPECT_EQ(problems, 0u);
    return;
  }
  // ASSERT rather than EXPECT: with no problem found there is no text worth comparing.
  ASSERT_NE(problems, 0u);
  EXPECT_EQ(ErrorProblemsText(problems), c.Text);
}

can_frame DataFrame() {
  can_frame f{};
  f.can_id = 0x123;
  f.len = 2;
  return f;
}

// The position of a byte matters, so leading zeros stand in for unused ones: byte 1 tells the
// controller's state, 2 and 3 the kind and place of a protocol error, 4 the transceiver. One frame
// may carry several classes, as in passive_then_off, whose two texts are joined by a comma.
INSTANTIATE_TEST_SUITE_P(
    Can, CanErrorFrame,
    ::testing::Values(
        // The SJA1000 tells of a frame nobody acknowledged as a bus error in
        // the ACK slot (or its delimiter), others by CAN_ERR_ACK.
        TFrameCase{"sja1000_no_ack", ErrorFrame(CAN_ERR_PROT | CAN_ERR_BUSERROR, {0, 0, CAN_ERR_PROT_TX, 0x19}),
                   "no acknowledgement"},
        TFrameCase{"sja1000_no_ack_delimiter",
                   ErrorFrame(CAN_ERR_PROT | CAN_ERR_BUSERROR, {0, 0, CAN_ERR_PROT_TX | CAN_ERR_PROT_BIT, 0x1B}),
                   "no acknowledgement"},
        TFrameCase{"ack_class", ErrorFrame(CAN_ERR_ACK | CAN_ERR_BUSERROR, {}), "no acknowledgement"},
        TFrameCase{"error_passive", ErrorFrame(CAN_ERR_CRTL | CAN_ERR_CNT, {0, CAN_ERR_CRTL_TX_PASSIVE, 0, 0, 0, 0, 128, 0}),
                   "error-passive"},
        TFrameCase{"rx_passive", ErrorFrame(CAN_ERR_CRTL, {0, CAN_ERR_CRTL_RX_PASSIVE}), "error-passive"},
        TFrameCase{"warning", ErrorFrame(CAN_ERR_CRTL, {0, CAN_ERR_CRTL_TX_WARNING | CAN_ERR_CRTL_RX_WARNING}),
                   "error warning"},
        TFrameCase{"back_to_active", ErrorFrame(CAN_ERR_CRTL, {0, CAN_ERR_CRTL_ACTIVE}), "error-active again"},
        TFrameCase{"bus_off", ErrorFrame(CAN_ERR_BUSOFF, {}), "bus-off"},
        TFrameCase{"passive_then_off", ErrorFrame(CAN_ERR_BUSOFF | CAN_ERR_CRTL, {0, CAN_ERR_CRTL_TX_PASSIVE}),
                   "error-passive, bus-off"},
        TFrameCase{"restarted", ErrorFrame(CAN_ERR_RESTARTED, {}), "restarted"},
        TFrameCase{"overflow", ErrorFrame(CAN_ERR_CRTL, {0, CAN_ERR_CRTL_RX_OVERFLOW}), "controller overflow"},
        TFrameCase{"controller_unspecified", ErrorFrame(CAN_ERR_CRTL, {}), "controller problem"},
        TFrameCase{"stuff_error", ErrorFrame(CAN_ERR_PROT | CAN_ERR_BUSERROR, {0, 0, CAN_ERR_PROT_STUFF, 0x0A}),
                   "bus error (stuff error)"},
        TFrameCase{"form_error_sending",
                   ErrorFrame(CAN_ERR_PROT | CAN_ERR_BUSERROR, {0, 0, CAN_ERR_PROT_FORM | CAN_ERR_PROT_TX, 0x08}),
                   "bus error (form error while sending)"},
        TFrameCase{"bus_error_unspecified", ErrorFrame(CAN_ERR_BUSERROR, {}), "bus error"},
        TFrameCase{"transceiver", ErrorFrame(CAN_ERR_TRX, {0, 0, 0, 0, CAN_ERR_TRX_CANH_NO_WIRE}), "transceiver fault"},
        TFrameCase{"tx_timeout", ErrorFrame(CAN_ERR_TX_TIMEOUT, {}), "transmit timeout"},
        TFrameCase{"data_frame", DataFrame(), nullptr}));

TEST(CanLinkErrorText, EachCodeNamesTheInterfaceAndWhatToDo) {
  TRunParams run;
  run.PortName = "can0";
  run.CanBaud = 500000;
  struct TCase {
    uint32_t Code;
    uint32_t Argument;
    std::string Text;
  };
  // What Argument means depends on the code: for leCanNeedsSetup 1 adds the type and bit rate to
  // the command and 0 leaves them out, for leCanOtherRate it is the rate found on the interface,
  // and for leCanErrorFrame it is the mask of problem bits.
  const TCase cases[] = {
      {leCanNoStack, 0, "no SocketCAN in this kernel (modprobe can-raw)"},
      {leCanDown, 0, "can0 is down"},
      {leCanNeedsSetup, 1, "can0 is down; as root: ip link set can0 up type can bitrate 500000"},
      {leCanNeedsSetup, 0, "can0 is down; as root: ip link set can0 up"},
      {leCanOtherRate, 250000, "can0 runs at 250000 b/s, the template at 500000 b/s"},
      {leCanBusOff, 0, "can0 is bus-off; as root: ip link set can0 type can restart"},
      {leCanSetupRefused, 0, "can0 did not take 500000 b/s"},
      {leCanErrorFrame, cpNoAck | cpErrorPassive, "can0: no acknowledgement, error-passive"},
      {leCanQueueFull, 0, "can0: transmit queue full"},
      {leCanNotConfirmed, 0, "can0: frame not confirmed"},
  };
  for (const TCase& c : cases) EXPECT_EQ(LinkErrorText(c.Code, c.Argument, run), c.Text) << c.Code;
  // The serial adapters' own code is left as it was.
  EXPECT_EQ(LinkErrorText(leTxdError, 0, run), "TxD error");
}

}  // namespace
