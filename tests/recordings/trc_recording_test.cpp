// PEAK's TRC files read: each version's own columns, as PEAK's format
// description shows them, classic and CAN FD frames, the status, error and
// event lines passed over and counted; lines that do not read refused with
// their number.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_test_helpers.h"
#include "recording_reads.h"
#include "template_from_recording.h"
#include "test_dir.h"

namespace {

constexpr uint32_t k29 = 0x80000000u;

TRecordingFrames ReadText(const TTestDir& dir, const std::string& text, const std::string& name = "drive.trc") {
  const std::string path = (dir.Path() / name).string();
  WriteBytes(path, text);
  return ReadRecordingFrames(path);
}

std::string Data(const TLoggedFrame& f) {
  std::string text;
  char byte[4];
  for (uint8_t i = 0; i < f.Length; ++i) {
    std::snprintf(byte, sizeof byte, "%02X", f.Data[i]);
    text += byte;
  }
  return text;
}

// id, kind (c, f FD, b FD+BRS), data, microseconds
struct TWant {
  uint32_t CanId;
  char Kind;
  std::string Data;
  int64_t Micros;
};

const std::string kV11 =
    ";$FILEVERSION=1.1\r\n;$STARTTIME=37704.5364870833\r\n;\r\n;   Start time: 24.03.2003 12:52:32.484\r\n"
    ";---+--   ----+----  --+--  ----+---  +  -+ -- -- -- -- -- -- --\r\n"
    "     1)      1059.9  Rx         0300  7  00 00 00 00 04 00 00 \r\n"
    "     3)      1298.9  Tx         0400  2  00 00 \r\n"
    "     5)      1346.8  Warng  FFFFFFFF  4  00 00 00 04  BUSLIGHT \r\n"
    "     6)      1349.2  Error      0008  4  00 19 08 08 \r\n"
    "     7)      1352.7  Rx         0100  3  RTR \r\n"
    "     8)      1353.0  Rx     18EFC034  8  01 02 03 04 05 06 07 08 \r\n";

const std::string kV13 =
    ";$FILEVERSION=1.3\r\n;$STARTTIME=40023.5245451516\r\n"
    ";   Bus  Name              Connection             Protocol  Bit rate\r\n"
    ";   1    Connection1       TestNet@pcan_usb       CAN       500 kBit/s\r\n"
    "     1)      1059.900 1  Rx        0300 -  7    00 00 00 00 04 00 00  \r\n"
    "     2)      1283.231 2  Rx        0301 -  1    AA  \r\n"
    "     3)      1298.945 1  Tx        0400 -  2    00 00  \r\n"
    "     5)      1346.834 1  Warng FFFFFFFF -  4    00 00 00 04  BUSLIGHT \r\n"
    "     6)      1349.222 1  Error     0008 -  4    00 19 08 08 \r\n"
    "     7)      1352.743 1  Rx        0100 -  3    RTR \r\n";

const std::string kV20 =
    ";$FILEVERSION=2.0\r\n;$STARTTIME=42209.4075997106\r\n;$COLUMNS=N,O,T,I,d,l,D\r\n;\r\n"
    "      1      1059.900 DT     0300 Rx 7  00 00 00 00 04 00 00  \r\n"
    "      5      1334.416 FD     0500 Tx 12 01 02 03 04 05 06 07 08 09 0A 0B 0C \r\n"
    "      6      1334.522 ER          Rx    04 00 02 00 00 \r\n"
    "      7      1334.531 ST          Rx    00 00 00 08 \r\n"
    "      8      1334.643 EC          Rx    02 02 \r\n"
    "      9      1335.156 DT 18EFC034 Tx 8  01 02 03 04 05 06 07 08 \r\n"
    "     10      1336.543 RR     0100 Rx 3 \r\n"
    "     11      1337.000 FB     0501 Tx 64 " + [] {
      std::string data;
      char byte[4];
      for (int i = 0; i < 64; ++i) data += (std::snprintf(byte, sizeof byte, "%02X ", i), byte);
      return data;
    }() + "\r\n";

const std::string kV21 =
    ";$FILEVERSION=2.1\r\n;$STARTTIME=41766.4648963872\r\n;$COLUMNS=N,O,T,B,I,d,R,L,D\r\n;\r\n"
    "      1      1059.900 DT 1      0300 Rx -  7    00 00 00 00 04 00 00  \r\n"
    "      5      1334.416 FD 1      0500 Tx -  9    01 02 03 04 05 06 07 08 09 0A 0B 0C \r\n"
    "      6      1334.222 ER 1         - Rx -  5    04 00 02 00 00 \r\n"
    "      7      1334.224 EV 1  User-defined event for bus 1 \r\n"
    "      8      1334.225 EV -  User-defined event for all busses \r\n"
    "      9      1334.231 ST 1         - Rx -  4    00 00 00 08 \r\n"
    "     11      1334.643 EC 1         - Rx -  2    02 02 \r\n"
    "     12      1335.156 DT 1  18EFC034 Tx -  8    01 02 03 04 05 06 07 08 \r\n"
    "     13      1336.543 RR 1      0100 Rx -  3 \r\n"
    "     14      1336.600 FB 1       001 Tx -  2    01 02 \r\n"
    "     15      1336.700 FE 1       002 Tx -  1    0F \r\n"
    "     16      1336.800 BI 1       003 Rx -  0    \r\n"
    "     17      1336.900 DT 2       004 Rx -  0    \r\n";

// Each version's columns: the frames in order, the rest counted.
TEST(TrcRecording, EachVersionsLinesGiveTheirFramesAndCountTheRest) {
  TTestDir dir;
  const struct {
    const char* name;
    std::string text;
    std::vector<TWant> frames;
    uint64_t errors, status, remote, otherBus;
  } cases[] = {
      {"1.0",
       ";##########################################################################\r\n"
       ";   Start time: 11.09.2002 16:00:20.682\r\n"
       "     1)      1841      0001  8  00 00 00 00 00 00 00 00  \r\n"
       "     2)      1842      0008  4  ERROR 00 19 08 08 \r\n"
       "     3)      1843  FFFFFFFF  4  00 00 00 04 -- -- -- --  BUSLIGHT \r\n"
       "     4)      1844      0100  3  RTR \r\n",
       {{0x001, 'c', "0000000000000000", 1841000}}, 1, 1, 1, 0},
      {"1.1", kV11,
       {{0x300, 'c', "00000000040000", 1059900}, {0x400, 'c', "0000", 1298900},
        {k29 | 0x18EFC034, 'c', "0102030405060708", 1353000}},
       1, 1, 1, 0},
      {"1.2",
       ";$FILEVERSION=1.2\r\n     1)      1059.900  1  Rx         0300  7  00 00 00 00 04 00 00  \r\n"
       "     5)      1346.834  1  Warng  FFFFFFFF  4  00 00 00 04  BUSLIGHT \r\n",
       {{0x300, 'c', "00000000040000", 1059900}}, 0, 1, 0, 0},
      {"1.3", kV13, {{0x300, 'c', "00000000040000", 1059900}, {0x400, 'c', "0000", 1298945}}, 1, 1, 1, 1},
      {"2.0", kV20,
       {{0x300, 'c', "00000000040000", 1059900}, {0x500, 'f', "0102030405060708090A0B0C", 1334416},
        {k29 | 0x18EFC034, 'c', "0102030405060708", 1335156},
        {0x501, 'b', [] {
           std::string data;
           char byte[4];
           for (int i = 0; i < 64; ++i) data += (std::snprintf(byte, sizeof byte, "%02X", i), byte);
           return data;
         }(),
         1337000}},
       1, 2, 1, 0},
      {"2.1", kV21,
       {{0x300, 'c', "00000000040000", 1059900}, {0x500, 'f', "0102030405060708090A0B0C", 1334416},
        {k29 | 0x18EFC034, 'c', "0102030405060708", 1335156}, {0x001, 'b', "0102", 1336600},
        {0x002, 'f', "0F", 1336700}, {0x003, 'b', "", 1336800}},
       1, 4, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TRecordingFrames got = ReadText(dir, c.text);
    ASSERT_TRUE(got.Done) << got.Read.Error;
    EXPECT_EQ(got.Read.Kind, TRecordingKind::Trc);
    EXPECT_EQ(got.Read.Bus, "1");
    ASSERT_EQ(got.Frames.size(), c.frames.size());
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      const TLoggedFrame& f = got.Frames[i];
      EXPECT_EQ(f.CanId, c.frames[i].CanId) << i;
      EXPECT_EQ(f.Fd, c.frames[i].Kind != 'c') << i;
      EXPECT_EQ(f.Brs, c.frames[i].Kind == 'b') << i;
      EXPECT_EQ(Data(f), c.frames[i].Data) << i;
      EXPECT_EQ(f.Micros, c.frames[i].Micros) << i;
    }
    EXPECT_EQ(got.Read.ErrorFrames, c.errors);
    EXPECT_EQ(got.Read.StatusLines, c.status);
    EXPECT_EQ(got.Read.Remote, c.remote);
    EXPECT_EQ(got.Read.OtherBus, c.otherBus);
  }
}

TEST(TrcRecording, TheTitleNamesTheBusAndWhatWasLeftOut) {
  TTestDir dir;
  const std::string path = (dir.Path() / "pcan.trc").string();
  WriteBytes(path, kV21);
  const TRecordingTemplate made = TemplateFromRecording(path, std::nullopt);
  ASSERT_EQ(made.Error, "");
  EXPECT_EQ(made.Lines[0],
            "From pcan.trc (bus 1), 6 identifiers, bit rate not recorded: 500000 assumed; left out: 1 remote frame, 1 "
            "error frame, 1 frame of other buses than 1, 4 status and event lines");
}

TEST(TrcRecording, ALineThatDoesNotReadRefusesTheFileNamingTheLine) {
  TTestDir dir;
  const std::string head = ";$FILEVERSION=2.1\r\n;$COLUMNS=N,O,T,B,I,d,R,L,D\r\n";
  const struct {
    const char* name;
    std::string text;
    std::string error;
  } cases[] = {
      {"an unknown version", ";$FILEVERSION=3.0\r\n",
       "line 1: \";$FILEVERSION=3.0\": the version is none of TRC's (1.0, 1.1, 1.2, 1.3, 2.0, 2.1)"},
      {"columns without data", ";$FILEVERSION=2.0\r\n;$COLUMNS=N,O,T,I,d\r\n",
       "line 2: \";$COLUMNS=N,O,T,I,d\" does not name the columns of a frame: each of N, O, T, B, I, d, R, l, L, D "
       "once at most, with O, T, I, d and D, and either l or L"},
      {"columns in version 1.1", ";$FILEVERSION=1.1\r\n;$COLUMNS=N,O,T,I,d,l,D\r\n",
       "line 2: \";$COLUMNS=N,O,T,I,d,l,D\": columns are named from version 2.0 on, and this file is 1.1"},
      {"an unknown type", head + "  1  1.000 XX 1  0300 Rx -  1  00\r\n",
       "line 3: \"1  1.000 XX 1  0300 Rx -  1  00\": the type \"XX\" is none of TRC's (DT, FD, FB, FE, BI, RR, ER, ST, EC, EV)"},
      {"a time that is no number", head + "  1  1.0x0 DT 1  0300 Rx -  1  00\r\n",
       "line 3: \"1  1.0x0 DT 1  0300 Rx -  1  00\": the time offset \"1.0x0\" is not a number of milliseconds"},
      {"a byte short", head + "  1  1.000 DT 1  0300 Rx -  3  00 01\r\n",
       "line 3: \"1  1.000 DT 1  0300 Rx -  3  00 01\": 3 data bytes are named, fewer follow"},
      {"a bad byte", head + "  1  1.000 DT 1  0300 Rx -  1  0G\r\n",
       "line 3: \"1  1.000 DT 1  0300 Rx -  1  0G\": the data byte \"0G\" is not two hexadecimal digits"},
      {"neither Rx nor Tx", head + "  1  1.000 DT 1  0300 Qx -  1  00\r\n",
       "line 3: \"1  1.000 DT 1  0300 Qx -  1  00\": \"Qx\" is neither Rx nor Tx"},
      {"an identifier past 29 bits", head + "  1  1.000 DT 1  2FFFFFFF Rx -  1  00\r\n",
       "line 3: \"1  1.000 DT 1  2FFFFFFF Rx -  1  00\": the identifier \"2FFFFFFF\" has more than 29 bits"},
      {"an FD length there is not", ";$FILEVERSION=2.0\r\n  1  1.000 FD  0300 Rx 9  00 01 02 03 04 05 06 07 08\r\n",
       "line 2: \"1  1.000 FD  0300 Rx 9  00 01 02 03 04 05 06 07 08\": 9 bytes are no length a CAN FD frame can have "
       "(0 to 8, 12, 16, 20, 24, 32, 48 or 64)"},
      {"a line longer than any", head + "  1  1.000 DT 1  0300 Rx -  1  00" + std::string(2000, ' ') + "x\r\n",
       "line 3: a line of 2035 characters, more than any line of a TRC file (1024)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TRecordingFrames got = ReadText(dir, c.text);
    EXPECT_FALSE(got.Done);
    EXPECT_EQ(got.Read.Error, "Recording " + (dir.Path() / "drive.trc").string() + ", " + c.error + "; no template was made.");
  }
}

}  // namespace
