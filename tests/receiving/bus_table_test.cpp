// The bus per identifier: counts, periods, changed bytes, and a bounded
// number of rows that drops the row seen longest ago.

#include "bus_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int64_t kMs = 1000000;

TBusFrame At(int64_t ms, uint32_t canId, std::initializer_list<uint8_t> data,
             TBusDirection direction = TBusDirection::Rx) {
  TBusFrame f;
  f.Frame.CanId = canId;
  f.Frame.Length = static_cast<uint8_t>(data.size());
  std::copy(data.begin(), data.end(), f.Frame.Data);
  f.WallNs = ms * kMs;
  f.Direction = direction;
  return f;
}

TEST(BusTable, CountsAndPeriodsPerIdentifierKindAndDirection) {
  TBusTable table;
  const std::size_t rx = table.Add(At(0, 0x123, {1}));
  table.Add(At(10, 0x123, {1}));
  table.Add(At(30, 0x123, {1}));
  table.Add(At(35, 0x123, {1}));
  // The same identifier sent by us, and as an FD frame: rows of their own.
  const std::size_t tx = table.Add(At(5, 0x123, {1}, TBusDirection::Tx));
  TBusFrame fd = At(6, 0x123, {1});
  fd.Frame.Fd = fd.Frame.Brs = true;
  const std::size_t fdRow = table.Add(fd);
  ASSERT_EQ(table.Size(), 3u);
  EXPECT_NE(rx, tx);
  EXPECT_NE(rx, fdRow);
  const TBusRow& row = table.Row(rx);
  EXPECT_EQ(row.Count, 4u);
  EXPECT_EQ(row.PeriodLastNs, 5 * kMs);
  EXPECT_EQ(row.PeriodMinNs, 5 * kMs);
  EXPECT_EQ(row.PeriodMaxNs, 20 * kMs);
  EXPECT_EQ(table.Row(tx).Count, 1u);
  EXPECT_EQ(table.Row(tx).PeriodLastNs, -1);
  EXPECT_EQ(table.Row(fdRow).Kind, TBusKind::FdBrs);
  EXPECT_EQ(table.Frames(), 6u);
}

TEST(BusTable, ABitThirtyOneIdentifierAndTheSameAboveSevenFFAreOneRow) {
  TBusTable table;
  EXPECT_EQ(table.Add(At(0, 0x80000800, {})), table.Add(At(1, 0x800, {})));
  // 7FFh in the 11-bit form and in the 29-bit form are two identifiers.
  EXPECT_NE(table.Add(At(2, 0x7FF, {})), table.Add(At(3, 0x800007FF, {})));
}

TEST(BusTable, ChangedBytesAreThoseThatDifferFromTheFrameBefore) {
  TBusTable table;
  const std::size_t i = table.Add(At(0, 0x10, {1, 2, 3, 4}));
  EXPECT_EQ(table.Row(i).Changed, 0u);
  table.Add(At(1, 0x10, {1, 9, 3, 4}));
  EXPECT_EQ(table.Row(i).Changed, 0b0010u);
  table.Add(At(2, 0x10, {1, 9, 3, 4}));
  EXPECT_EQ(table.Row(i).Changed, 0u);
  // A shorter frame: the bytes it no longer has count as changed.
  table.Add(At(3, 0x10, {1, 9}));
  EXPECT_EQ(table.Row(i).Changed, 0b1100u);
}

// FD frames of 64 bytes, compared eight at a time: a change in any byte,
// the first and the last of each eight among them, and bytes past the
// shorter one's length.
TEST(BusTable, ChangedBytesOfLongFdFrames) {
  TBusTable table;
  TBusFrame a = At(0, 0x20, {});
  a.Frame.Fd = true;
  a.Frame.Length = 64;
  for (int k = 0; k < 64; ++k) a.Frame.Data[k] = static_cast<uint8_t>(k);
  const std::size_t i = table.Add(a);
  for (const unsigned changed : {0u, 7u, 8u, 31u, 56u, 63u}) {
    TBusFrame b = a;
    b.WallNs += 1;
    b.Frame.Data[changed] ^= 0x80;
    table.Add(b);
    EXPECT_EQ(table.Row(i).Changed, uint64_t{1} << changed) << changed;
    table.Add(a);
  }
  TBusFrame shorter = a;
  shorter.Frame.Length = 12;
  shorter.Frame.Data[11] = 0xFF;
  table.Add(shorter);
  EXPECT_EQ(table.Row(i).Changed, (~uint64_t{0} << 12) | (uint64_t{1} << 11));
}

TEST(BusTable, AWallClockSetBackGivesNoNegativePeriod) {
  TBusTable table;
  const std::size_t i = table.Add(At(100, 0x10, {}));
  table.Add(At(50, 0x10, {}));
  EXPECT_EQ(table.Row(i).PeriodLastNs, -1);
  EXPECT_EQ(table.Row(i).Count, 2u);
}

TEST(BusTable, WhenFullTheRowSeenLongestAgoMakesRoomAndIsCounted) {
  TBusTable table(3);
  table.Add(At(0, 0x1, {}));
  table.Add(At(1, 0x2, {}));
  table.Add(At(2, 0x3, {}));
  table.Add(At(3, 0x1, {}));  // 1 is seen again: 2 is now the oldest
  const std::size_t four = table.Add(At(4, 0x4, {}));
  EXPECT_EQ(table.Size(), 3u);
  EXPECT_EQ(table.Dropped(), 1u);
  EXPECT_EQ(table.Row(four).Last.Frame.CanId, 0x4u);
  EXPECT_EQ(table.Row(four).Count, 1u);
  bool twoThere = false;
  for (std::size_t r = 0; r < table.Size(); ++r) twoThere |= table.Row(r).Last.Frame.CanId == 0x2;
  EXPECT_FALSE(twoThere);
  // A flood of new identifiers keeps the table at its size.
  for (uint32_t id = 0x100; id < 0x900; ++id) table.Add(At(5, id, {}));
  EXPECT_EQ(table.Size(), 3u);
  EXPECT_EQ(table.Dropped(), 1u + 0x800u);
}

// Many identifiers through a small table, rows coming back and leaving in
// every order: every frame must find the row that a plain list of the
// rows seen, newest first, says it has, with the count that list kept.
TEST(BusTable, RowsFoundAndDroppedAsAListOfTheRowsSeenSaysThroughManyEvictions) {
  constexpr std::size_t kRows = 13;
  TBusTable table(kRows);
  struct TSeen {
    uint32_t Id;
    TBusDirection Direction;
    uint64_t Count;
  };
  std::vector<TSeen> seen;  // newest first
  uint64_t dropped = 0;
  uint32_t state = 12345;
  for (int n = 0; n < 20000; ++n) {
    state = state * 1103515245u + 12345u;
    // Few enough identifiers that rows come back, and 29-bit ones among them.
    uint32_t id = (state >> 16) % 40;
    if (id >= 30) id = 0x80000000u | (id << 20);
    const TBusDirection direction = (state >> 8) % 5 == 0 ? TBusDirection::Tx : TBusDirection::Rx;
    auto it = std::find_if(seen.begin(), seen.end(),
                           [&](const TSeen& s) { return s.Id == id && s.Direction == direction; });
    TSeen now{id, direction, 1};
    if (it != seen.end()) {
      now.Count = it->Count + 1;
      seen.erase(it);
    } else if (seen.size() == kRows) {
      seen.pop_back();
      ++dropped;
    }
    seen.insert(seen.begin(), now);
    const TBusRow& row = table.Row(table.Add(At(n, id, {}, direction)));
    ASSERT_EQ(row.Count, now.Count) << "frame " << n << ", identifier " << std::hex << id;
  }
  EXPECT_EQ(table.Size(), kRows);
  EXPECT_EQ(table.Dropped(), dropped);
  // And every row the list still has is in the table once.
  for (const TSeen& s : seen) {
    int found = 0;
    for (std::size_t r = 0; r < table.Size(); ++r)
      found += table.Row(r).Last.Frame.CanId == s.Id && table.Row(r).Last.Direction == s.Direction &&
               table.Row(r).Count == s.Count;
    EXPECT_EQ(found, 1) << std::hex << s.Id;
  }
}

TEST(BusTable, ErrorFramesHaveARowPerClassWord) {
  TBusTable table;
  TBusFrame busOff;
  busOff.Marks = kBusError;
  busOff.ErrorClass = 0x40;
  TBusFrame noAck = busOff;
  noAck.ErrorClass = 0x20;
  EXPECT_NE(table.Add(busOff), table.Add(noAck));
  EXPECT_EQ(table.Row(table.Add(busOff)).Kind, TBusKind::Error);
}

}  // namespace
