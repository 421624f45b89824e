// The real serial port, driven over a pseudo-terminal pair: the master side
// plays the adapter.

#include <termios.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "os_message.h"
#include "pty_pair.h"
#include "serial_port.h"
#include "termios2_ops.h"

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;
using TBytes = std::vector<uint8_t>;

// The line as the worker sets it up.
const TPortSettings kLine{833333, 8, 0, 0, 1};
const TCommTimeouts kWorkerTimeouts{kMaxDword, kMaxDword, 100, 5, 0};

std::chrono::milliseconds Since(TClock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - start);
}

class SerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(pty.SlavePath().empty());
    ASSERT_TRUE(port->Open(pty.SlavePath())) << SystemMessage(port->LastError());
    ASSERT_TRUE(port->SetState(kLine));
    ASSERT_TRUE(port->SetTimeouts(kWorkerTimeouts));
  }

  // Reads under the given time-outs and notes how long the read took.
  TBytes TimedRead(const TCommTimeouts& timeouts, uint32_t count, std::chrono::milliseconds& took) {
    EXPECT_TRUE(port->SetTimeouts(timeouts));
    TBytes buffer(count);
    uint32_t got = 0;
    const TClock::time_point start = TClock::now();
    EXPECT_TRUE(port->Read(buffer.data(), count, got)) << SystemMessage(port->LastError());
    took = Since(start);
    buffer.resize(got);
    return buffer;
  }

  // Waits (generously) until the bytes the master wrote have reached the
  // port, by reading the first of them.
  void TakeFirstByte(uint8_t expected) {
    uint8_t byte = 0;
    uint32_t got = 0;
    ASSERT_TRUE(port->SetTimeouts({kMaxDword, kMaxDword, 5000, 5, 0}));
    ASSERT_TRUE(port->Read(&byte, 1, got));
    ASSERT_EQ(got, 1u);
    ASSERT_EQ(byte, expected);
  }

  TPtyPair pty;
  std::unique_ptr<ISerialPort> port = MakeSystemSerialPort();
};

// --- device path -----------------------------------------------------------

TEST(SerialDevicePath, BareNameIsTakenUnderDevAndPathIsKept) {
  EXPECT_EQ(DevicePath("ttyUSB0"), "/dev/ttyUSB0");
  EXPECT_EQ(DevicePath("/dev/serial/by-id/usb-x"), "/dev/serial/by-id/usb-x");
  EXPECT_EQ(DevicePath("pts/3"), "pts/3");
}

// --- open and close -----------------------------------------------------------

TEST(SerialPortOpen, MissingDeviceFailsWithItsCodeAndMessage) {
  auto port = MakeSystemSerialPort();
  EXPECT_FALSE(port->Open("ttyPellarinNoSuchPort9"));
  EXPECT_EQ(port->LastError(), static_cast<uint32_t>(ENOENT));
  EXPECT_EQ(SystemMessage(port->LastError()), "No such file or directory");
  port->Close();  // closing after a failed open is harmless
}

TEST(SerialPortOpen, SuccessClearsTheCodeOfAnEarlierFailure) {
  TPtyPair pty;
  auto port = MakeSystemSerialPort();
  ASSERT_FALSE(port->Open("ttyPellarinNoSuchPort9"));
  ASSERT_TRUE(port->Open(pty.SlavePath()));
  EXPECT_EQ(port->LastError(), 0u);
}

TEST(SerialPortOpen, CallsOnAPortNeverOpenedFailWithACode) {
  auto port = MakeSystemSerialPort();
  TPortSettings settings;
  uint8_t byte = 0;
  uint32_t count = 0;
  EXPECT_FALSE(port->GetState(settings));
  EXPECT_NE(port->LastError(), 0u);
  EXPECT_FALSE(port->Read(&byte, 1, count));
  EXPECT_FALSE(port->Write(&byte, 1, count));
  EXPECT_EQ(count, 0u);
  port->Close();
  port->Close();
}

TEST_F(SerialPortTest, SecondOpenerIsRefusedAsBusyUntilTheFirstCloses) {
  auto second = MakeSystemSerialPort();
  EXPECT_FALSE(second->Open(pty.SlavePath()));
  EXPECT_EQ(second->LastError(), static_cast<uint32_t>(EBUSY));
  EXPECT_EQ(SystemMessage(second->LastError()), "Device or resource busy");

  // The refused opener leaves the first one working.
  const TBytes frame{0x52, 0x00};
  uint32_t written = 0;
  ASSERT_TRUE(port->Write(frame.data(), 2, written));
  EXPECT_EQ(pty.ReadMaster(2), frame);

  port->Close();
  port->Close();
  EXPECT_TRUE(second->Open(pty.SlavePath())) << SystemMessage(second->LastError());
  EXPECT_EQ(second->LastError(), 0u);
}

TEST_F(SerialPortTest, OpeningAnOpenPortAgainGivesUpTheEarlierOpenFirst) {
  ASSERT_TRUE(port->Open(pty.SlavePath())) << SystemMessage(port->LastError());
  auto other = MakeSystemSerialPort();
  EXPECT_FALSE(other->Open(pty.SlavePath()));
}

// The line as somebody's terminal might have it: cooked, echoing, with a
// hang-up on close and a rate and control characters of its own.
termios TerminalSettings(int fd) {
  termios t{};
  tcgetattr(fd, &t);
  t.c_iflag |= ICRNL | IXON;
  t.c_oflag |= OPOST | ONLCR;
  t.c_lflag |= ICANON | ECHO | ECHOE | ISIG | IEXTEN;
  t.c_cflag |= HUPCL;
  t.c_cc[VINTR] = 0x05;
  t.c_cc[VMIN] = 3;
  t.c_cc[VTIME] = 7;
  cfsetispeed(&t, B4800);
  cfsetospeed(&t, B4800);
  return t;
}

void ExpectSameLine(const termios& seen, const termios& want) {
  EXPECT_EQ(seen.c_iflag, want.c_iflag);
  EXPECT_EQ(seen.c_oflag, want.c_oflag);
  EXPECT_EQ(seen.c_cflag, want.c_cflag);
  EXPECT_EQ(seen.c_lflag, want.c_lflag);
  EXPECT_EQ(cfgetospeed(&seen), cfgetospeed(&want));
  EXPECT_EQ(cfgetispeed(&seen), cfgetispeed(&want));
  for (std::size_t i = 0; i < NCCS; ++i) EXPECT_EQ(seen.c_cc[i], want.c_cc[i]) << "control character " << i;
}

// The close puts back what the line had at the open, however the port
// changed it meanwhile, also when the far end went away first.
TEST(SerialPortClose, PutsBackTheLineSettingsOfTheOpen) {
  for (const bool hangUpFirst : {false, true}) {
    SCOPED_TRACE(hangUpFirst ? "after a hang-up" : "on a live line");
    TPtyPair pty;
    const termios before = TerminalSettings(pty.MasterFd());
    ASSERT_EQ(tcsetattr(pty.MasterFd(), TCSANOW, &before), 0);
    auto port = MakeSystemSerialPort();
    ASSERT_TRUE(port->Open(pty.SlavePath())) << SystemMessage(port->LastError());
    ASSERT_TRUE(port->SetState(kLine));
    ASSERT_TRUE(port->SetState({2000000, 8, 0, 2, 1}));
    termios raw{};
    ASSERT_EQ(tcgetattr(pty.MasterFd(), &raw), 0);
    ASSERT_EQ(raw.c_lflag & ICANON, 0u) << "the port made the line raw";

    if (hangUpFirst) {
      const TClock::time_point start = TClock::now();
      pty.CloseMaster();
      port->Close();
      EXPECT_LT(Since(start), 2000ms) << "the close waits for nothing";
      // A line that hung up is gone for good: there is nothing to check
      // against, only that the port is free for the next open.
      TPtyPair next;
      EXPECT_TRUE(port->Open(next.SlavePath())) << SystemMessage(port->LastError());
      continue;
    }
    port->Close();
    termios after{};
    ASSERT_EQ(tcgetattr(pty.MasterFd(), &after), 0);
    ExpectSameLine(after, before);
  }
}

// --- line settings -------------------------------------------------------------

class SerialPortRate : public SerialPortTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(SerialPortRate, RawLineAtAnyRateReadsBackFromPortAndDriver) {
  TPortSettings wanted = kLine;
  wanted.BaudRate = GetParam();
  ASSERT_TRUE(port->SetState(wanted));

  TPortSettings seen;
  ASSERT_TRUE(port->GetState(seen));
  EXPECT_EQ(seen.BaudRate, GetParam());
  EXPECT_EQ(seen.ByteSize, 8);
  EXPECT_EQ(seen.Parity, 0);
  EXPECT_EQ(seen.StopBits, 0);
  EXPECT_EQ(seen.Flags, 1u);

  // What the driver holds for the line, asked through the other end.
  TLineWords words;
  ASSERT_EQ(ReadLineWords(pty.MasterFd(), words), 0);
  EXPECT_EQ(words.OutputSpeed, GetParam());
  EXPECT_EQ(words.InputSpeed, GetParam());
  EXPECT_EQ(words.LocalFlags & (ICANON | ECHO | ECHOE | ECHOK | ECHONL | ISIG | IEXTEN), 0u);
  EXPECT_EQ(words.OutputFlags & OPOST, 0u);
  EXPECT_EQ(words.InputFlags & (IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                                IXOFF | IXANY | IMAXBEL | IUTF8 | INPCK),
            0u);
  EXPECT_EQ(words.ControlFlags & CSIZE, static_cast<uint32_t>(CS8));
  EXPECT_EQ(words.ControlFlags & (PARENB | CSTOPB | CRTSCTS | HUPCL), 0u);
  EXPECT_EQ(words.ControlFlags & (CREAD | CLOCAL), static_cast<uint32_t>(CREAD | CLOCAL));
  EXPECT_EQ(words.MinChars, 0);
  EXPECT_EQ(words.TimeTenths, 0);
}

INSTANTIATE_TEST_SUITE_P(Serial, SerialPortRate, ::testing::Values(833333u, 2000000u, 9600u));

// A pseudo-terminal keeps stop bits and flow control but always runs 8 bits
// without parity; the port reports what the driver made of a request.
TEST_F(SerialPortTest, StopBitsAndFlowControlReadBack) {
  struct TCase {
    uint8_t StopBits;
    uint32_t Flags;
  };
  const TCase cases[] = {
      {2, 1},          // two stop bits
      {0, 1 | 2},      // parity checking
      {0, 1 | 4},      // CTS output flow
      {0, 1 | 0x100},  // XON/XOFF on output
      {0, 1 | 0x300},  // XON/XOFF both ways
      {0, 1},          // and back to the plain line
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "stop bits " << int{c.StopBits} << " flags " << c.Flags);
    ASSERT_TRUE(port->SetState({115200, 8, 0, c.StopBits, c.Flags}));
    TPortSettings seen;
    ASSERT_TRUE(port->GetState(seen));
    EXPECT_EQ(seen.BaudRate, 115200u);
    EXPECT_EQ(seen.StopBits, c.StopBits);
    EXPECT_EQ(seen.Flags, c.Flags);
  }
}

TEST_F(SerialPortTest, StateReportsWhatTheDriverMadeOfARequest) {
  ASSERT_TRUE(port->SetState({9600, 7, 1, 0, 1}));
  TPortSettings seen;
  ASSERT_TRUE(port->GetState(seen));
  EXPECT_EQ(seen.ByteSize, 8);
  EXPECT_EQ(seen.Parity, 0);
}

TEST_F(SerialPortTest, ImpossibleSettingsAreRefusedAndLeaveTheLine) {
  const TPortSettings bad[] = {{0, 8, 0, 0, 1}, {9600, 9, 0, 0, 1}, {9600, 4, 0, 0, 1},
                               {9600, 8, 5, 0, 1}, {9600, 8, 0, 3, 1}};
  for (const TPortSettings& s : bad) {
    EXPECT_FALSE(port->SetState(s));
    EXPECT_EQ(port->LastError(), static_cast<uint32_t>(EINVAL));
  }
  TPortSettings seen;
  ASSERT_TRUE(port->GetState(seen));
  EXPECT_EQ(seen.BaudRate, kLine.BaudRate);
  EXPECT_EQ(seen.ByteSize, 8);
}

// A fresh line is cooked: echo, CR to NL, signal and flow-control
// characters.  After SetState every byte must pass untouched both ways.
TEST_F(SerialPortTest, EveryByteValuePassesUnchangedBothWaysWithoutEcho) {
  const TBytes bytes{0x0D, 0x00, 0x0A, 0x03, 0x04, 0x11, 0x13, 0x1A, 0x7F, 0xFF, 0x0D, 0x00};
  ASSERT_TRUE(pty.WriteMaster(bytes));
  TakeFirstByte(bytes[0]);
  TBytes rest(bytes.size());
  uint32_t got = 0;
  ASSERT_TRUE(port->Read(rest.data(), static_cast<uint32_t>(rest.size()), got));
  rest.resize(got);
  EXPECT_EQ(rest, TBytes(bytes.begin() + 1, bytes.end()));

  uint32_t written = 0;
  ASSERT_TRUE(port->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), written));
  EXPECT_EQ(written, bytes.size());
  // Anything beyond the bytes themselves (an echo, CR added to NL) shows up here.
  EXPECT_EQ(pty.ReadMaster(bytes.size() + 1, 300ms), bytes);
}

TEST_F(SerialPortTest, ControlLinesOnALineWithoutThemHaveNothingToDrive) {
  for (TLineFunction f : {TLineFunction::SetRts, TLineFunction::SetDtr, TLineFunction::ClrDtr})
    EXPECT_TRUE(port->Escape(f)) << static_cast<int>(f);
}

TEST_F(SerialPortTest, PurgeDropsWhatWasReceived) {
  ASSERT_TRUE(pty.WriteMaster({0x41, 0x42, 0x43}));
  TakeFirstByte(0x41);
  ASSERT_TRUE(port->Purge());
  std::chrono::milliseconds took{};
  EXPECT_TRUE(TimedRead({kMaxDword, 0, 0, 0, 0}, 8, took).empty());
}

// Bytes taken in before a close belong to that open, not to the next one.
TEST_F(SerialPortTest, ReopenStartsWithNothingReceived) {
  ASSERT_TRUE(pty.WriteMaster({0x41, 0x42, 0x43}));
  TakeFirstByte(0x41);
  port->Close();
  ASSERT_TRUE(port->Open(pty.SlavePath())) << SystemMessage(port->LastError());
  std::chrono::milliseconds took{};
  EXPECT_TRUE(TimedRead({kMaxDword, 0, 0, 0, 0}, 8, took).empty());
}

// --- reads under the time-outs ------------------------------------------------------

TEST_F(SerialPortTest, WaitingBytesReturnAtOnceUpToTheCountAsked) {
  ASSERT_TRUE(pty.WriteMaster({1, 2, 3, 4, 5}));
  TakeFirstByte(1);
  // A long constant: a read that waited for it instead of returning shows.
  const TCommTimeouts longWait{kMaxDword, kMaxDword, 10000, 5, 0};
  std::chrono::milliseconds took{};
  EXPECT_EQ(TimedRead(longWait, 2, took), (TBytes{2, 3}));
  EXPECT_EQ(TimedRead(longWait, 10, took), (TBytes{4, 5}));
  EXPECT_LT(took, 5000ms);
}

TEST_F(SerialPortTest, EmptyLineReturnsNothingAfterTheConstant) {
  std::chrono::milliseconds took{};
  EXPECT_TRUE(TimedRead(kWorkerTimeouts, 1, took).empty());
  EXPECT_GE(took, 80ms);
  EXPECT_LT(took, 2000ms);
  EXPECT_EQ(port->LastError(), 0u);
}

TEST_F(SerialPortTest, ByteArrivingMidWaitEndsTheWait) {
  std::thread adapter([this] {
    std::this_thread::sleep_for(200ms);
    pty.WriteMaster({0x60});
  });
  std::chrono::milliseconds took{};
  const TBytes got = TimedRead({kMaxDword, kMaxDword, 10000, 5, 0}, 16, took);
  adapter.join();
  EXPECT_EQ(got, TBytes{0x60});
  EXPECT_LT(took, 5000ms);
}

TEST_F(SerialPortTest, ImmediateModeReturnsWhatIsThereWithoutWaiting) {
  std::chrono::milliseconds took{};
  EXPECT_TRUE(TimedRead({kMaxDword, 0, 0, 0, 0}, 4, took).empty());
  EXPECT_LT(took, 2000ms);
}

TEST_F(SerialPortTest, NoTimeoutsWaitUntilEveryByteIsIn) {
  std::thread adapter([this] {
    pty.WriteMaster({1, 2});
    std::this_thread::sleep_for(150ms);
    pty.WriteMaster({3, 4});
  });
  std::chrono::milliseconds took{};
  const TBytes got = TimedRead({0, 0, 0, 0, 0}, 4, took);
  adapter.join();
  EXPECT_EQ(got, (TBytes{1, 2, 3, 4}));
}

// Outside the special pairs the total time-out runs out even when bytes
// came early: multiplier * count + constant.
TEST_F(SerialPortTest, TotalTimeoutGrowsWithTheCount) {
  ASSERT_TRUE(pty.WriteMaster({7}));
  std::chrono::milliseconds took{};
  EXPECT_EQ(TimedRead({0, 20, 100, 0, 0}, 10, took), TBytes{7});
  EXPECT_GE(took, 250ms);  // 300 ms asked
  EXPECT_LT(took, 3000ms);
}

TEST_F(SerialPortTest, IntervalTimeoutEndsTheReadAfterAGap) {
  ASSERT_TRUE(pty.WriteMaster({8, 9}));
  std::chrono::milliseconds took{};
  EXPECT_EQ(TimedRead({50, 0, 0, 0, 0}, 10, took), (TBytes{8, 9}));
  EXPECT_LT(took, 2000ms);
}

TEST_F(SerialPortTest, HangUpFailsReadAndWriteWithACode) {
  pty.CloseMaster();
  uint8_t byte = 0;
  uint32_t count = 0;
  const TClock::time_point start = TClock::now();
  EXPECT_FALSE(port->Read(&byte, 1, count));
  EXPECT_LT(Since(start), 2000ms);
  EXPECT_EQ(count, 0u);
  EXPECT_NE(port->LastError(), 0u);
  EXPECT_FALSE(port->Write(&byte, 1, count));
  EXPECT_NE(port->LastError(), 0u);
}

TEST_F(SerialPortTest, HangUpDuringAWaitEndsIt) {
  std::thread adapter([this] {
    std::this_thread::sleep_for(200ms);
    pty.CloseMaster();
  });
  uint8_t byte = 0;
  uint32_t got = 0;
  ASSERT_TRUE(port->SetTimeouts({kMaxDword, kMaxDword, 20000, 5, 0}));
  const TClock::time_point start = TClock::now();
  EXPECT_FALSE(port->Read(&byte, 1, got));
  adapter.join();
  EXPECT_LT(Since(start), 10000ms);
  EXPECT_NE(port->LastError(), 0u);
}

// --- writes ---------------------------------------------------------------------

TEST_F(SerialPortTest, FrameArrivesIntact) {
  TBytes frame{0x53, 0x20};
  for (int i = 0; i < 8; ++i) frame.insert(frame.end(), {0xFF, 0x5F, 0xFF, 0xFF});
  frame[5] = 0x0D;
  frame[9] = 0x00;
  uint32_t written = 0;
  ASSERT_TRUE(port->Write(frame.data(), static_cast<uint32_t>(frame.size()), written));
  EXPECT_EQ(written, frame.size());
  EXPECT_EQ(pty.ReadMaster(frame.size()), frame);
}

TEST_F(SerialPortTest, WriteThatCannotFinishStopsAtTheDeadline) {
  // Nobody reads the far end, so the line's buffers fill up.
  ASSERT_TRUE(port->SetTimeouts({kMaxDword, kMaxDword, 100, 0, 200}));
  const TBytes lots(4u << 20, 0x55);
  uint32_t written = 0;
  const TClock::time_point start = TClock::now();
  EXPECT_TRUE(port->Write(lots.data(), static_cast<uint32_t>(lots.size()), written));
  EXPECT_LT(written, lots.size());
  EXPECT_GE(Since(start), 150ms);
  EXPECT_LT(Since(start), 5000ms);
}

}  // namespace
