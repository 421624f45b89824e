// The lines of a recording: a candump log's and an ASC file's, each read
// as a frame, a frame of a kind a template cannot send, a line without a
// frame, or a line that does not read.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "asc_reader.h"
#include "candump_line.h"

namespace {

using TBytes = std::vector<uint8_t>;

struct TLineCase {
  std::string line;
  TLineKind kind;
  int64_t micros = 0;
  uint32_t canId = 0;
  TBytes data = {};
  std::string bus = "";
  std::string error = "";  // part of the message, for Malformed
};

void ExpectRead(const TRecordingLine& got, const TLineCase& c, bool fd = false, bool brs = false) {
  ASSERT_EQ(got.Kind, c.kind) << got.Error;
  if (c.kind == TLineKind::Malformed) {
    EXPECT_NE(got.Error.find(c.error), std::string::npos) << got.Error;
    return;
  }
  if (c.kind == TLineKind::NoFrame) return;
  EXPECT_EQ(got.Bus, c.bus);
  if (c.kind != TLineKind::Frame) return;
  EXPECT_EQ(got.Frame.Micros, c.micros);
  EXPECT_EQ(got.Frame.CanId, c.canId);
  EXPECT_EQ(TBytes(got.Frame.Data, got.Frame.Data + got.Frame.Length), c.data);
  EXPECT_EQ(got.Frame.Fd, fd);
  EXPECT_EQ(got.Frame.Brs, brs);
}

TBytes Counting(std::size_t n) {
  TBytes bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i);
  return bytes;
}

TEST(CandumpLine, EveryFormOfLineIsReadOrRefused) {
  const TLineCase cases[] = {
      {"(1436509052.249713) vcan0 123#11223344", TLineKind::Frame, 1436509052249713, 0x123, {0x11, 0x22, 0x33, 0x44}, "vcan0"},
      {"(1436509052.249713) can1 12345678#DEADbeef", TLineKind::Frame, 1436509052249713, 0x92345678, {0xDE, 0xAD, 0xBE, 0xEF}, "can1"},
      {"(0.5) can0 7FF#", TLineKind::Frame, 500000, 0x7FF, {}, "can0"},
      {"(1.000001) can0 000#11.22.33", TLineKind::Frame, 1000001, 0, {0x11, 0x22, 0x33}, "can0"},
      {"(1.0000019) can0 001#1122334455667788_C", TLineKind::Frame, 1000001, 1, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}, "can0"},
      {"(1.000000) can0 123#11 R", TLineKind::Frame, 1000000, 0x123, {0x11}, "can0"},
      {"\t(1.000000)  can0\t123#11 T\r", TLineKind::Frame, 1000000, 0x123, {0x11}, "can0"},
      {"(1.000000) can0 123#R", TLineKind::Remote, 0, 0, {}, "can0"},
      {"(1.000000) can0 123#R3", TLineKind::Remote, 0, 0, {}, "can0"},
      {"(1.000000) can0 123###80000000011223344", TLineKind::CanXl, 0, 0, {}, "can0"},
      {"(1.000000) can0 20000080#0000000000000000", TLineKind::ErrorFrame, 0, 0, {}, "can0"},
      {"", TLineKind::NoFrame},
      {"   ", TLineKind::NoFrame},
      {"(1.000000) can0 123#112", TLineKind::Malformed, 0, 0, {}, "", "the data \"112\" is not pairs of hexadecimal digits"},
      {"(1.000000) can0 123#11G2", TLineKind::Malformed, 0, 0, {}, "", "is not pairs of hexadecimal digits"},
      {"(1.000000) can0 123#112233445566778899", TLineKind::Malformed, 0, 0, {}, "", "holds more than 8 bytes"},
      {"(1.000000) can0 123#1122_C", TLineKind::Malformed, 0, 0, {}, "", "may only follow eight bytes"},
      {"(1.000000) can0 123#11..22", TLineKind::Malformed, 0, 0, {}, "", "is not pairs"},
      {"(1.000000) can0 1234#11", TLineKind::Malformed, 0, 0, {}, "", "the identifier \"1234\" is not 3 hexadecimal digits"},
      {"(1.000000) can0 800#11", TLineKind::Malformed, 0, 0, {}, "", "the 11-bit identifier 800 is above 7FF"},
      {"(1.000000) can0 C0000000#11", TLineKind::Malformed, 0, 0, {}, "", "the 29-bit identifier C0000000 is above 1FFFFFFF"},
      {"(1.000000) can0 12311", TLineKind::Malformed, 0, 0, {}, "", "is not a candump log line such as"},
      {"1.000000 can0 123#11", TLineKind::Malformed, 0, 0, {}, "", "is not a candump log line"},
      {"(1.0a) can0 123#11", TLineKind::Malformed, 0, 0, {}, "", "is not a candump log line"},
      {"(1.0) can0 123#11 X", TLineKind::Malformed, 0, 0, {}, "", "is not a candump log line"},
      {"(1.0) can0", TLineKind::Malformed, 0, 0, {}, "", "is not a candump log line"},
  };
  for (const TLineCase& c : cases) {
    SCOPED_TRACE(c.line);
    ExpectRead(ReadCandumpLine(c.line), c);
  }
}

// CAN FD lines of both formats: every byte, and BRS from candump's flags
// digit (any of 0 to F; ESI and the rest are not kept) or ASC's BRS field.
TEST(RecordingLine, CanFdLinesAreReadWholeWithTheirBitRateSwitch) {
  const struct {
    bool asc;
    TLineCase c;
    bool brs;
  } cases[] = {
      {false, {"(1.000000) can0 123##0", TLineKind::Frame, 1000000, 0x123, {}, "can0"}, false},
      {false, {"(1.000000) can0 123##1112233", TLineKind::Frame, 1000000, 0x123, {0x11, 0x22, 0x33}, "can0"}, true},
      {false, {"(1.000000) can0 123##2112233", TLineKind::Frame, 1000000, 0x123, {0x11, 0x22, 0x33}, "can0"}, false},
      {false, {"(1.000000) can0 123##311223344", TLineKind::Frame, 1000000, 0x123, {0x11, 0x22, 0x33, 0x44}, "can0"}, true},
      {false, {"(1.000000) can0 123##400", TLineKind::Frame, 1000000, 0x123, {0}, "can0"}, false},
      {false, {"(1.000000) can0 123##f00.01", TLineKind::Frame, 1000000, 0x123, {0, 1}, "can0"}, true},
      {false, {"(2.5) can1 1ABCDEF0##E" + std::string(24, 'A') + " T", TLineKind::Frame, 2500000, 0x9ABCDEF0,
               TBytes(12, 0xAA), "can1"}, false},
      {false, {"(2.5) can1 7FF##1000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F202122232425262728"
               "292A2B2C2D2E2F303132333435363738393A3B3C3D3E3F", TLineKind::Frame, 2500000, 0x7FF, Counting(64), "can1"},
       true},
      // Vector's own, with a symbolic name.
      {true, {"  21.671796 CANFD   1 Tx         11  msgCanFdFr1   1 0 a 16 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d "
              "59 c0 100000  214   223040 80000000 46500250 460a0250 20011736 20010205",
              TLineKind::Frame, 21671796, 0x11, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0x59, 0xC0}, "1"}, true},
      // python-can's layout, with no flags word the frame would still be FD.
      {true, {"   0.100000 CANFD   1 Tx   12345678x                                   0 1 9 12 00 01 02 03 04 05 06 07 "
              "08 09 0a 0b      964  123     1000        0        0        0        0        0",
              TLineKind::Frame, 100000, 0x92345678, Counting(12), "1"}, false},
      {true, {"   0.1 CANFD 2 Rx 123 1 0 f 64 " + [] {
                std::string d;
                for (int i = 0; i < 64; ++i) d += "5A ";
                return d;
              }(), TLineKind::Frame, 100000, 0x123, TBytes(64, 0x5A), "2"}, true},
      {true, {"   0.1 CANFD 2 Rx 123 0 0 8 8 01 02 03 04 05 06 07 08 0 0 3000 0 0 0 0 0", TLineKind::Frame, 100000, 0x123,
              {1, 2, 3, 4, 5, 6, 7, 8}, "2"}, false},
  };
  for (const auto& [asc, c, brs] : cases) {
    SCOPED_TRACE(c.line);
    TAscReader reader;
    ExpectRead(asc ? reader.Read(c.line) : ReadCandumpLine(c.line), c, true, brs);
  }
}

TEST(RecordingLine, MalformedCanFdLinesAreRefusedWithWhatIsWrong) {
  const struct {
    bool asc;
    std::string line;
    std::string error;
  } cases[] = {
      {false, "(1.000000) can0 123##", "is not followed by a hexadecimal digit of flags"},
      {false, "(1.000000) can0 123##G11", "is not followed by a hexadecimal digit of flags"},
      {false, "(1.000000) can0 123##1112", "is not pairs of hexadecimal digits"},
      {false, "(1.000000) can0 123##1" + std::string(18, '1'), "9 bytes are no length a CAN FD frame can have"},
      {false, "(1.000000) can0 123##1" + std::string(130, '1'), "holds more than 64 bytes"},
      {false, "(1.000000) can0 123##11122334455667788_C", "a CAN FD frame's data has no \"_\""},
      {true, "  0.1 CANFD 1 Rx 123 1 0 9 10 01 02 03 04 05 06 07 08 09 0A", "10 bytes are no length a CAN FD frame"},
      {true, "  0.1 CANFD 1 Rx 123 1 0 9 12 01 02 03 04 05 06 07 08 09 0A 0B", "is not a CANFD line"},
      {true, "  0.1 CANFD 1 Rx 123 1 0 9 12 01 02 03 04 05 06 07 08 09 0A 0B XY 0 0 3000", "the data byte \"XY\""},
      {true, "  0.1 CANFD 1 Rx 123 0 0 9 12 01 02 03 04 05 06 07 08 09 0A 0B 0C 0 0 0 0", "more than 8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    TAscReader reader;
    const TRecordingLine got = c.asc ? reader.Read(c.line) : ReadCandumpLine(c.line);
    ASSERT_EQ(got.Kind, TLineKind::Malformed);
    EXPECT_NE(got.Error.find(c.error), std::string::npos) << got.Error;
  }
}

// The direction a recorder marked, for --template-from --received-only:
// candump's R and T (a plain line has none), ASC's Rx and Tx, classic and
// CAN FD alike; a remote frame also gives the length it asks for.
TEST(RecordingLine, TheDirectionOfEachFrameLineIsRead) {
  const struct {
    bool asc;
    std::string line;
    TLineKind kind;
    TLineDirection direction;
    uint8_t length;
  } cases[] = {
      {false, "(1.000000) can0 123#11", TLineKind::Frame, TLineDirection::Unmarked, 1},
      {false, "(1.000000) can0 123#11 R", TLineKind::Frame, TLineDirection::Rx, 1},
      {false, "(1.000000) can0 12345678#1122 T", TLineKind::Frame, TLineDirection::Tx, 2},
      {false, "(1.000000) can0 123##1112233 R", TLineKind::Frame, TLineDirection::Rx, 3},
      {false, "(1.000000) can0 123#R3 T", TLineKind::Remote, TLineDirection::Tx, 3},
      {false, "(1.000000) can0 123#R", TLineKind::Remote, TLineDirection::Unmarked, 0},
      {true, "   0.100000 1  123             Rx   d 1 11", TLineKind::Frame, TLineDirection::Rx, 1},
      {true, "   0.100000 1  123x            Tx   d 2 11 22", TLineKind::Frame, TLineDirection::Tx, 2},
      {true, "   0.100000 1  123             Rx   r 2", TLineKind::Remote, TLineDirection::Rx, 0},
      {true, "   0.1 CANFD 2 Rx 123 1 0 3 3 01 02 03 0 0 3000 0 0 0 0 0", TLineKind::Frame, TLineDirection::Rx, 3},
      {true, "   0.1 CANFD 2 Tx 123 1 0 3 3 01 02 03 0 0 3000 0 0 0 0 0", TLineKind::Frame, TLineDirection::Tx, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    TAscReader reader;
    const TRecordingLine got = c.asc ? reader.Read(c.line) : ReadCandumpLine(c.line);
    ASSERT_EQ(got.Kind, c.kind) << got.Error;
    EXPECT_EQ(got.Direction, c.direction);
    EXPECT_EQ(got.Frame.Length, c.length);
  }
}

TEST(CandumpLine, ALongOrBinaryLineIsQuotedShortAndOnOneLine) {
  const TRecordingLine got = ReadCandumpLine(std::string(200, 'x') + "\x01");
  ASSERT_EQ(got.Kind, TLineKind::Malformed);
  EXPECT_EQ(got.Error.find('\x01'), std::string::npos);
  EXPECT_EQ(got.Error.find("\"" + std::string(80, 'x') + "...\""), 0u) << got.Error;
}

TEST(AscReader, FramesEventsAndHeaderLinesAreToldApart) {
  const TLineCase cases[] = {
      {"date Thu Dec 17 06:00:19.000 am 2026", TLineKind::NoFrame},
      {"base hex  timestamps absolute", TLineKind::NoFrame},
      {"internal events logged", TLineKind::NoFrame},
      {"no internal events logged", TLineKind::NoFrame},
      {"// version 9.0.0", TLineKind::NoFrame},
      {"Begin Triggerblock Thu Dec 17 06:00:19.000 am 2026", TLineKind::NoFrame},
      {"   0.000000 Start of measurement", TLineKind::NoFrame},
      {"   0.012345 1  123             Tx   d 3 11 22 33", TLineKind::Frame, 12345, 0x123, {0x11, 0x22, 0x33}, "1"},
      {"   1.5 2  1ABCDEFx        Rx   d 2 de ad  Length = 0 BitCount = 0 ID = 28036591x", TLineKind::Frame, 1500000,
       0x81ABCDEF, {0xDE, 0xAD}, "2"},
      {"0.311250987 1  C0           Rx   d   8 38 FF 00 00 01 01 00 00", TLineKind::Frame, 311250, 0xC0,
       {0x38, 0xFF, 0, 0, 1, 1, 0, 0}, "1"},
      {"   2.000000 1  7FF             Rx   d 0", TLineKind::Frame, 2000000, 0x7FF, {}, "1"},
      {"   2.000000 1  100             Rx   d F 01 02 03 04 05 06 07 08", TLineKind::Frame, 2000000, 0x100,
       {1, 2, 3, 4, 5, 6, 7, 8}, "1"},
      {"   2.000000 1  EngineData      Rx   d 1 05  Length = 0 BitCount = 0 ID = 291", TLineKind::Frame, 2000000, 0x123,
       {5}, "1"},
      {"   2.000000 1  123             TxRq d 1 05", TLineKind::NoFrame},
      {"   2.000000 1  123             Rx   r", TLineKind::Remote, 0, 0, {}, "1"},
      {"   2.000000 1  ErrorFrame", TLineKind::ErrorFrame, 0, 0, {}, "1"},
      {"   2.000000 1  Statistic: D 0 R 0 XD 0 XR 0 E 0 O 0 B 0.00%", TLineKind::NoFrame},
      {"   2.000000 CAN 1 Status:chip status error active", TLineKind::NoFrame},
      {"   2.000000 Log Trigger Event (type=0x2, active=0x01)", TLineKind::NoFrame},
      {"  21.671796 CANFD   1 Rx   123  0 0 3  3 11 22 33   130000  130 00000000 0 0 0 0 0", TLineKind::Frame, 21671796,
       0x123, {0x11, 0x22, 0x33}, "1"},
      {"  21.671796 CANFD   1 Rx   123  0 0 3  0   130000  130 00000010 0 0 0 0 0", TLineKind::Remote, 0, 0, {}, "1"},
      {"  21.671796 CANXL   2 Rx   XLFF   984438   4656      432  msgCanXlTest1 e0 0", TLineKind::CanXl},
      {"End TriggerBlock", TLineKind::NoFrame},
      {"   2.000000 1  123             Rx   d 3 11 22", TLineKind::Malformed, 0, 0, {}, "", "but fewer follow"},
      {"   2.000000 1  123             Rx   d 1 1G", TLineKind::Malformed, 0, 0, {}, "", "the data byte \"1G\""},
      {"   2.000000 1  123             Rx   d 1 123", TLineKind::Malformed, 0, 0, {}, "", "the data byte \"123\""},
      {"   2.000000 1  123             Rx   d x 11", TLineKind::Malformed, 0, 0, {}, "", "the DLC after \"d\""},
      {"   2.000000 1  800             Rx   d 1 11", TLineKind::Malformed, 0, 0, {}, "", "no \"ID = \" follows"},
      {"   2.000000 1  Engine          Rx   d 1 11", TLineKind::Malformed, 0, 0, {}, "", "the identifier \"Engine\""},
      {"  21.671796 CANFD   1 Rx   123  0 0 3  3 11 22", TLineKind::Malformed, 0, 0, {}, "", "is not a CANFD line"},
      {"base octal timestamps absolute", TLineKind::Malformed, 0, 0, {}, "", "is not \"base hex|dec"},
      {"some text", TLineKind::Malformed, 0, 0, {}, "", "is neither a header line of an ASC file"},
  };
  for (const TLineCase& c : cases) {
    SCOPED_TRACE(c.line);
    TAscReader reader;
    ExpectRead(reader.Read(c.line), c);
  }
}

TEST(AscReader, TheHeaderSetsTheBaseAndWhetherTimesCountFromTheLineBefore) {
  TAscReader reader;
  ASSERT_EQ(reader.Read("base dec  timestamps relative").Kind, TLineKind::NoFrame);
  ExpectRead(reader.Read("   0.500000 1  291             Rx   d 2 17 255"),
             {"", TLineKind::Frame, 500000, 0x123, {0x11, 0xFF}, "1"});
  // An event counts as the line before, too.
  ASSERT_EQ(reader.Read("   0.250000 1  Statistic: D 0 R 0").Kind, TLineKind::NoFrame);
  ExpectRead(reader.Read("   0.250000 1  305419896x      Rx   d 1 0"),
             {"", TLineKind::Frame, 1000000, 0x92345678, {0}, "1"});
  EXPECT_EQ(reader.Read("   0.1 1  123  Rx   d 1 256").Kind, TLineKind::Malformed);
  EXPECT_EQ(reader.Read("   0.1 1  12A  Rx   d 1 1").Kind, TLineKind::Malformed);
}

// Relative stamps add up; a time beyond the latest a stamp can stand for
// is refused rather than wrapped, in either form of time.
TEST(AscReader, TimesAreTakenUpToTheLatestAStampCanStandForAndRefusedBeyond) {
  const std::string beyond = "its time comes to more than 999999999999.999999 seconds";
  const struct {
    const char* name;
    const char* header;
    std::vector<TLineCase> lines;
  } cases[] = {
      {"relative, up to the latest",
       "base hex  timestamps relative",
       {{"999999999999.999998 1  123  Rx   d 1 11", TLineKind::Frame, kLatestStampMicros - 1, 0x123, {0x11}, "1"},
        {"0.000001 1  123  Rx   d 1 22", TLineKind::Frame, kLatestStampMicros, 0x123, {0x22}, "1"},
        {"0.000000 1  123  Rx   d 1 33", TLineKind::Frame, kLatestStampMicros, 0x123, {0x33}, "1"}}},
      {"relative, one microsecond beyond",
       "base hex  timestamps relative",
       {{"999999999999.999999 1  123  Rx   d 1 11", TLineKind::Frame, kLatestStampMicros, 0x123, {0x11}, "1"},
        {"0.000001 1  123  Rx   d 1 22", TLineKind::Malformed, 0, 0, {}, "", beyond}}},
      {"relative, an event beyond",
       "base dec  timestamps relative",
       {{"999999999999.000000 1  291  Rx   d 1 17", TLineKind::Frame, 999'999'999'999'000'000, 0x123, {0x11}, "1"},
        {"1.000000 Start of measurement", TLineKind::Malformed, 0, 0, {}, "", beyond}}},
      {"relative, the largest stamps line after line",
       "base hex  timestamps relative",
       {{"999999999999.999999 1  123  Rx   d 1 11", TLineKind::Frame, kLatestStampMicros, 0x123, {0x11}, "1"},
        {"999999999999.999999 1  123  Rx   d 1 11", TLineKind::Malformed, 0, 0, {}, "", beyond}}},
      {"absolute, the latest",
       "base hex  timestamps absolute",
       {{"999999999999.999999 1  123  Rx   d 1 11", TLineKind::Frame, kLatestStampMicros, 0x123, {0x11}, "1"},
        {"0.000001 1  123  Rx   d 1 22", TLineKind::Frame, 1, 0x123, {0x22}, "1"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TAscReader reader;
    ASSERT_EQ(reader.Read(c.header).Kind, TLineKind::NoFrame);
    for (const TLineCase& line : c.lines) {
      SCOPED_TRACE(line.line);
      ExpectRead(reader.Read(line.line), line);
    }
  }
}

TEST(AscReader, TheBitRateComesFromAFramesLengthAndBitCount) {
  const struct {
    std::vector<std::string> lines;
    std::optional<uint32_t> rate;
  } cases[] = {
      {{"   1.0 1  123  Rx   d 1 11"}, std::nullopt},
      // 117 bits in 228 us: 513 kbit/s, the 500 kbit/s bus with the bits one count leaves out.
      {{"   1.0 1  123  Rx   d 8 01 02 03 04 05 06 07 08  Length = 228000 BitCount = 117 ID = 291"}, 500000},
      {{"   1.0 1  123  Rx   d 1 11  Length = 488000 BitCount = 61 ID = 291"}, 125000},
      {{"   1.0 1  123  Rx   d 1 11  Length = 61000 BitCount = 61 ID = 291"}, 1000000},
      // Only the first line that names them counts.
      {{"   1.0 1  123  Rx   d 1 11  Length = 244000 BitCount = 61", "   1.1 1  123  Rx   d 1 11  Length = 61000 BitCount = 61"},
       250000},
      // Near no rate a recorder runs at.
      {{"   1.0 1  123  Rx   d 1 11  Length = 100000 BitCount = 61"}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines[0]);
    TAscReader reader;
    for (const std::string& line : c.lines) ASSERT_EQ(reader.Read(line).Kind, TLineKind::Frame);
    EXPECT_EQ(reader.BitRate(), c.rate);
  }
}

}  // namespace
