// What the command line writes of the frames a run heard: the decoded
// lines for scripts, and the summary at the end.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bus_status.h"
#include "bus_frame_makers.h"
#include "bus_table.h"
#include "dbc_reader.h"
#include "decoded_line.h"
#include "receive_summary.h"

namespace {

constexpr int64_t kSecond = 1000000000;

TBusFrame Frame(uint32_t id, const std::vector<uint8_t>& data, int64_t at, TBusDirection direction = TBusDirection::Rx) {
  return BusFrameOf(id, data, direction, at);
}

TDbcDatabase Database(const std::string& statements) {
  const TDbcRead read = ReadDbc("VERSION \"\"\nBU_: A\n" + statements, "engine.dbc");
  EXPECT_TRUE(read.Ok()) << read.Error;
  return read.Database;
}

const char* const kEngine =
    "BO_ 291 Engine: 4 A\n"
    " SG_ Speed : 0|16@1+ (0.5,0) [0|300] \"km/h\" A\n"
    " SG_ Gear : 16|4@1+ (1,0) [0|15] \"\" A\n"
    "VAL_ 291 Gear 3 \"Drive\" ;\n";

TEST(DecodedLine, TheCandumpLineThenTheMessageAndItsSignalsTabSeparated) {
  const TDbcDatabase db = Database(kEngine);
  TMessageIndex index;
  index.Add(db);
  const TBusFrame engine = Frame(0x123, {0x11, 0x01, 0x23, 0x00}, 1700000000 * kSecond + 5000);
  EXPECT_EQ(DecodedLine(engine, "vcan0", index),
            "(1700000000.000005) vcan0 123#11012300 R\tEngine\tSpeed=136.5 km/h\tGear=3 Drive\n");

  // Not the database's, sent by the run, a remote frame: no message.
  const TBusFrame other = Frame(0x80000123, {0xAA}, 1700000000 * kSecond, TBusDirection::Tx);
  EXPECT_EQ(DecodedLine(other, "can0", index), "(1700000000.000000) can0 00000123#AA T\t-\n");
  TBusFrame remote = Frame(0x123, {}, 1700000000 * kSecond);
  remote.Marks = kBusRemote;
  remote.Frame.Length = 4;
  EXPECT_EQ(DecodedLine(remote, "can0", index), "(1700000000.000000) can0 123#R4 R\t-\n");
}

TEST(DecodedLine, TextFromTheDatabaseNeverSplitsALineNorSteersATerminal) {
  EXPECT_EQ(FieldText("km/h"), "km/h");
  EXPECT_EQ(FieldText("\x1b[2J"), "?[2J");
  EXPECT_EQ(FieldText("a\tb\nc\x7f"), "a?b?c?");
  // C1 controls as UTF-8 carries them; other letters stay.
  EXPECT_EQ(FieldText("\xc2\x9b" "31m \xc2\xb0" "C \xc3\xa4"), "?31m \xc2\xb0" "C \xc3\xa4");

  const TDbcDatabase db = Database(
      "BO_ 256 Odd: 1 A\n"
      " SG_ Level : 0|8@1+ (1,0) [0|255] \"%\" A\n"
      "VAL_ 256 Level 1 \"one\ttwo\x1b]0;x\x07\" ;\n");
  TMessageIndex index;
  index.Add(db);
  const std::string line = DecodedLine(Frame(0x100, {1}, 0), "vcan0", index);
  EXPECT_EQ(line, "(0.000000) vcan0 100#01 R\tOdd\tLevel=1 % one?two?]0;x?\n");
}

TEST(ReceiveSummary, OneRowPerIdentifierReceivedWithItsCountAndPeriods) {
  const TDbcDatabase db = Database(kEngine);
  TMessageIndex index;
  index.Add(db);
  TBusTable table;
  // 123h every 20 ms (19 and 21 between), a 29-bit one once, a remote frame.
  const int64_t ms = 1000000;
  for (const int64_t at : {0 * ms, 19 * ms, 40 * ms, 61 * ms, 80 * ms}) table.Add(Frame(0x123, {1, 2, 3, 4}, at));
  table.Add(Frame(0x80012345, {1}, 3 * ms));
  TBusFrame remote = Frame(0x7FF, {}, 5 * ms);
  remote.Marks = kBusRemote;
  table.Add(remote);
  TBusFrame error = Frame(0, {}, 6 * ms);
  error.Marks = kBusError;
  error.ErrorClass = 0x20;
  table.Add(error);
  TBusStatus status;
  status.CountErrorFrame((1u << ecNoAck) | (1u << ecBusError));
  status.CountErrorFrame(1u << ecNoAck);
  status.State = TControllerState::ErrorPassive;
  status.TxErrors = 128;
  status.RxErrors = 0;

  const std::vector<std::string> lines = ReceiveSummary(table, 7, status, {.Kernel = 3, .Ring = 0}, &index);
  const std::vector<std::string> want = {
      "received 3 identifiers, 7 frames, 3 lost (3 dropped by the kernel)",
      "id\tkind\tcount\tperiod_ms\tmin_ms\tmax_ms\tmessage",
      "123\tclassic\t5\t20.000\t19.000\t21.000\tEngine",
      "7FF\tremote\t1\t-\t-\t-\t-",
      "00012345\tclassic\t1\t-\t-\t-\t-",
      "error frames: no-ack 2, bus-error 1",
      "controller error-passive, tx errors 128, rx errors 0",
  };
  EXPECT_EQ(lines, want);
}

TEST(ReceiveSummary, NothingHeardAndWhatWasLostOnTheWay) {
  TBusStatus status;
  EXPECT_EQ(ReceiveSummary(TBusTable(), 0, status, {}, nullptr),
            std::vector<std::string>{"received 0 identifiers, 0 frames, none lost"});
  EXPECT_EQ(LossText({.Kernel = 0, .Ring = 5}), "5 lost (5 by this program's reader falling behind)");
  EXPECT_EQ(LossText({.Kernel = 2, .Ring = 5}),
            "7 lost (2 dropped by the kernel, 5 by this program's reader falling behind)");
  EXPECT_EQ(LossText({.Kernel = 0, .Ring = 1, .Port = 3}),
            "4 lost (1 by this program's reader falling behind, 3 at the port (overruns, lines that were no frames))");

  // More identifiers than the table holds: said, the newest kept.
  TBusTable small(2);
  for (uint32_t id = 1; id <= 5; ++id) small.Add(Frame(id, {}, id));
  const std::vector<std::string> lines = ReceiveSummary(small, 5, status, {}, nullptr);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], "(more identifiers than the summary holds: 3 seen longest ago are left out)");
  EXPECT_EQ(lines[3].substr(0, 4), "004\t");
  EXPECT_EQ(lines[4].substr(0, 4), "005\t");
}

}  // namespace
