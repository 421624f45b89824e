// The ring that carries the frames heard on the bus from the worker to
// their readers: whole frames in order, a reader that falls behind loses
// the oldest and counts them, and a reader racing the worker never takes a
// frame that is half one and half another.

#include "bus_ring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

TBusFrame Numbered(uint64_t n) {
  TBusFrame f;
  f.Frame.CanId = static_cast<uint32_t>(n & 0x1FFFFFFF) | 0x80000000u;
  f.Frame.Fd = (n & 1) != 0;
  f.Frame.Length = f.Frame.Fd ? 64 : 8;
  // Every byte says which frame it belongs to, so a torn copy shows.
  std::memset(f.Frame.Data, static_cast<int>(n & 0xFF), f.Frame.Length);
  f.WallNs = static_cast<int64_t>(n);
  f.Direction = (n % 3) == 0 ? TBusDirection::Tx : TBusDirection::Rx;
  return f;
}

bool Whole(const TBusFrame& f) {
  const uint64_t n = static_cast<uint64_t>(f.WallNs);
  if (f.Frame.CanId != (static_cast<uint32_t>(n & 0x1FFFFFFF) | 0x80000000u)) return false;
  for (unsigned i = 0; i < f.Frame.Length; ++i)
    if (f.Frame.Data[i] != static_cast<uint8_t>(n & 0xFF)) return false;
  return f.Frame.Length == ((n & 1) ? 64 : 8);
}

// The worker writes only the words a frame's length reaches: a short frame
// in an entry that last held a long one comes out with nothing of it.
TEST(BusRing, AShortFrameComesOutWithNothingOfTheLongOneBeforeItInItsEntry) {
  TBusRing ring;
  TBusRingReader reader(ring);
  std::vector<TBusFrame> out(TBusRing::kCapacity);
  for (uint64_t n = 0; n < TBusRing::kCapacity; ++n) ring.Push(Numbered(2 * n + 1));  // 64 bytes each
  ASSERT_EQ(reader.Read(out.data(), out.size()), TBusRing::kCapacity);
  for (uint8_t length : {uint8_t{0}, uint8_t{1}, uint8_t{8}, uint8_t{12}, uint8_t{63}}) {
    TBusFrame shorter = Numbered(4);
    shorter.Frame.Fd = length > 8;
    shorter.Frame.Length = length;
    std::memset(shorter.Frame.Data + length, 0, kMaxFdLength - length);
    std::memset(shorter.Frame.Data, 0x5A, length);
    shorter.Marks = kBusStamped;
    ring.Push(shorter);
    ASSERT_EQ(reader.Read(out.data(), 1), 1u);
    EXPECT_EQ(std::memcmp(&out[0].Frame, &shorter.Frame, sizeof(TCanFrame)), 0) << int{length};
    for (unsigned i = length; i < kMaxFdLength; ++i) EXPECT_EQ(out[0].Frame.Data[i], 0) << int{length} << " " << i;
    EXPECT_EQ(out[0].Direction, shorter.Direction);
    EXPECT_EQ(out[0].Marks, kBusStamped);
    EXPECT_EQ(out[0].WallNs, shorter.WallNs);
  }
}

TEST(BusRing, FramesComeOutWholeAndInOrderWithEveryMark) {
  TBusRing ring;
  TBusRingReader reader(ring);
  TBusFrame error;
  error.Marks = kBusError | kBusStamped;
  error.ErrorClass = 0x40;
  error.Frame.Length = 8;
  error.Frame.Data[6] = 0x80;
  TBusFrame remote;
  remote.Marks = kBusRemote | kBusLocal;
  remote.Frame.CanId = 0x7FF;
  remote.Frame.Length = 3;
  const std::vector<TBusFrame> in{Numbered(1), Numbered(2), error, remote};
  for (const auto& f : in) ring.Push(f);
  TBusFrame out[8];
  ASSERT_EQ(reader.Read(out, 8), in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    EXPECT_EQ(std::memcmp(&out[i].Frame, &in[i].Frame, sizeof(TCanFrame)), 0) << i;
    EXPECT_EQ(out[i].Marks, in[i].Marks) << i;
    EXPECT_EQ(out[i].ErrorClass, in[i].ErrorClass) << i;
    EXPECT_EQ(out[i].Direction, in[i].Direction) << i;
    EXPECT_EQ(out[i].WallNs, in[i].WallNs) << i;
  }
  EXPECT_EQ(reader.Read(out, 8), 0u);
  EXPECT_EQ(reader.Lost(), 0u);
}

TEST(BusRing, AReaderSeesOnlyTheFramesPutInAfterItBegan) {
  TBusRing ring;
  ring.Push(Numbered(1));
  TBusRingReader reader(ring);
  ring.Push(Numbered(2));
  TBusFrame out[4];
  ASSERT_EQ(reader.Read(out, 4), 1u);
  EXPECT_EQ(out[0].WallNs, 2);
}

TEST(BusRing, AReaderLappedByTheWorkerLosesTheOldestCountsThemAndReadsOnInOrder) {
  TBusRing ring;
  TBusRingReader reader(ring);
  const uint64_t total = TBusRing::kCapacity * 2 + 123;
  for (uint64_t n = 0; n < total; ++n) ring.Push(Numbered(n));
  std::vector<TBusFrame> out(TBusRing::kCapacity);
  uint64_t read = 0;
  int64_t last = -1;
  for (std::size_t got; (got = reader.Read(out.data(), out.size())) != 0;) {
    for (std::size_t i = 0; i < got; ++i) {
      ASSERT_GT(out[i].WallNs, last);
      last = out[i].WallNs;
    }
    read += got;
  }
  EXPECT_EQ(read + reader.Lost(), total);
  EXPECT_GT(reader.Lost(), TBusRing::kCapacity);
  // The newest frame is never the one lost.
  EXPECT_EQ(last, static_cast<int64_t>(total - 1));
}

// A reader of the received frames alone: the run's own are passed over,
// the others come whole and in order, and a reader racing the worker still
// accounts for every frame (run under ThreadSanitizer too).
TEST(BusRing, AReaderOfTheReceivedFramesAlonePassesOverTheRunsOwn) {
  TBusRing ring;
  TBusRingReader reader(ring);
  for (uint64_t n = 0; n < 3000; ++n) ring.Push(Numbered(n));  // every third Tx
  std::vector<TBusFrame> out(100);
  std::vector<int64_t> received;
  for (std::size_t got; (got = reader.ReadReceived(out.data(), out.size())) != 0 || reader.Waiting() != 0;)
    for (std::size_t i = 0; i < got; ++i) {
      EXPECT_EQ(out[i].Direction, TBusDirection::Rx);
      EXPECT_TRUE(Whole(out[i]));
      received.push_back(out[i].WallNs);
    }
  ASSERT_EQ(received.size(), 2000u);
  for (std::size_t i = 0; i < received.size(); ++i) EXPECT_EQ(received[i], static_cast<int64_t>(i / 2 * 3 + 1 + i % 2));

  // Only the run's own: nothing handed back, but the reader goes on.
  TBusFrame own = Numbered(3);
  for (int i = 0; i < 5000; ++i) ring.Push(own);
  std::size_t got = 0;
  for (int reads = 0; reads < 100 && reader.Waiting() != 0; ++reads) got += reader.ReadReceived(out.data(), 10);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(reader.Waiting(), 0u);

  constexpr uint64_t kFrames = 400000;
  std::thread worker([&] {
    for (uint64_t n = 0; n < kFrames; ++n) ring.Push(Numbered(n));
  });
  uint64_t seen = 0;
  int64_t last = -1;
  bool torn = false, disordered = false, own_seen = false;
  const uint64_t start = ring.Written() - reader.Waiting();
  for (;;) {
    const std::size_t n = reader.ReadReceived(out.data(), out.size());
    for (std::size_t i = 0; i < n; ++i) {
      torn |= !Whole(out[i]);
      disordered |= out[i].WallNs <= last;
      own_seen |= out[i].Direction != TBusDirection::Rx;
      last = out[i].WallNs;
    }
    seen += n;
    if (n == 0 && reader.Waiting() == 0 && ring.Written() - start >= kFrames) break;
    if (n == 0) std::this_thread::yield();
  }
  worker.join();
  EXPECT_FALSE(torn);
  EXPECT_FALSE(disordered);
  EXPECT_FALSE(own_seen);
  // Every third is the run's own; what was lost may be of either.
  const uint64_t rx = kFrames - (kFrames + 2) / 3;
  EXPECT_LE(seen, rx);
  EXPECT_GE(seen + reader.Lost(), rx);
  EXPECT_LE(seen + reader.Lost(), kFrames);
}

// Run under ThreadSanitizer too: the worker and a reader at once.
TEST(BusRing, AReaderRacingTheWorkerTakesOnlyWholeFramesAndAccountsForEvery) {
  TBusRing ring;
  TBusRingReader reader(ring);
  constexpr uint64_t kFrames = 400000;
  std::thread worker([&] {
    for (uint64_t n = 0; n < kFrames; ++n) ring.Push(Numbered(n));
  });
  std::vector<TBusFrame> out(512);
  uint64_t read = 0;
  int64_t last = -1;
  bool torn = false, disordered = false;
  while (read + reader.Lost() < kFrames) {
    const std::size_t got = reader.Read(out.data(), out.size());
    for (std::size_t i = 0; i < got; ++i) {
      torn |= !Whole(out[i]);
      disordered |= out[i].WallNs <= last;
      last = out[i].WallNs;
    }
    read += got;
    if (got == 0) std::this_thread::yield();
  }
  worker.join();
  EXPECT_FALSE(torn);
  EXPECT_FALSE(disordered);
  EXPECT_EQ(read + reader.Lost(), kFrames);
}

}  // namespace
