// The CAN log as a BLF file, taken apart here byte by byte at the places
// Vector's layout gives (with zlib itself, not the program's own reader):
// the file header's counts, sizes and times, the containers and the
// objects they carry, each frame's fields, its direction and its time.

#include <zlib.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bus_load.h"
#include "env_value.h"
#include "file_test_helpers.h"
#include "frame_log.h"
#include "test_dir.h"
#include "worker_harness.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t k29 = 0x80000000u;

uint64_t Le(const std::string& bytes, std::size_t at, std::size_t size) {
  uint64_t value = 0;
  for (std::size_t i = size; i-- > 0;) value = (value << 8) | static_cast<uint8_t>(bytes.at(at + i));
  return value;
}

TLogMoment Moment(time_t wallSeconds, long wallNanos, time_t monoSeconds, long monoNanos) {
  return {{wallSeconds, wallNanos}, {monoSeconds, monoNanos}};
}

TCanFrame Frame(uint32_t canId, std::vector<uint8_t> data, bool fd = false, bool brs = false) {
  TCanFrame frame;
  frame.CanId = canId;
  frame.Fd = fd;
  frame.Brs = brs;
  frame.Length = static_cast<uint8_t>(data.size());
  std::copy(data.begin(), data.end(), frame.Data);
  return frame;
}

std::vector<uint8_t> Counting(std::size_t n, uint8_t first = 0) {
  std::vector<uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(first + i);
  return bytes;
}

struct TContainer {
  std::size_t At = 0;        // in the file
  uint32_t Said = 0;         // the uncompressed size its fields give
  std::string Objects;       // what it carries, inflated
};

struct TObject {
  uint32_t Type = 0;
  uint64_t Nanos = 0;
  std::string Body;
};

// The file as Vector's layout has it: the header, then containers of type
// 10, each followed by its size % 4 bytes of padding, to the file's end.
struct TBlfFile {
  std::string Bytes;
  std::vector<TContainer> Containers;
  std::vector<TObject> Objects;
};

std::string Inflated(const std::string& packed, std::size_t size) {
  std::string out(size, '\0');
  uLongf made = static_cast<uLongf>(size);
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &made, reinterpret_cast<const Bytef*>(packed.data()),
                       static_cast<uLong>(packed.size())),
            Z_OK);
  EXPECT_EQ(made, size) << "a container inflates to the size it gives";
  return out;
}

TBlfFile TakenApart(const fs::path& path) {
  TBlfFile file;
  file.Bytes = ReadBytes(path);
  const std::string& b = file.Bytes;
  EXPECT_EQ(b.substr(0, 4), "LOGG");
  std::size_t at = Le(b, 4, 4);
  while (at < b.size()) {
    EXPECT_EQ(b.substr(at, 4), "LOBJ") << "at byte " << at;
    EXPECT_EQ(Le(b, at + 4, 2), 16u) << "a container's header is the base alone";
    const auto size = static_cast<uint32_t>(Le(b, at + 8, 4));
    EXPECT_EQ(Le(b, at + 12, 4), 10u) << "only containers at the top";
    EXPECT_EQ(Le(b, at + 16, 2), 2u) << "zlib";
    TContainer c{at, static_cast<uint32_t>(Le(b, at + 24, 4)), {}};
    c.Objects = Inflated(b.substr(at + 32, size - 32), c.Said);
    file.Containers.push_back(c);
    at += size + size % 4;
  }
  EXPECT_EQ(at, b.size());
  std::string stream;
  for (const TContainer& c : file.Containers) stream += c.Objects;
  for (std::size_t o = 0; o < stream.size();) {
    EXPECT_EQ(stream.substr(o, 4), "LOBJ") << "object " << file.Objects.size() + 1;
    EXPECT_EQ(Le(stream, o + 4, 2), 32u) << "header version 1: 32 bytes";
    EXPECT_EQ(Le(stream, o + 6, 2), 1u);
    EXPECT_EQ(Le(stream, o + 16, 4), 2u) << "stamps in nanoseconds";
    const auto size = static_cast<uint32_t>(Le(stream, o + 8, 4));
    file.Objects.push_back({static_cast<uint32_t>(Le(stream, o + 12, 4)), Le(stream, o + 24, 8),
                            stream.substr(o + 32, size - 32)});
    const std::size_t padding = size % 4;
    EXPECT_EQ(stream.substr(o + size, padding), std::string(padding, '\0'));
    o += size + padding;
  }
  return file;
}

// One of each kind, in both directions, with and without their time on the
// bus: each object's fields where CAN_MESSAGE2 and CAN_FD_MESSAGE_64 keep
// them, its stamp the nanoseconds since the log's beginning (on the whole
// millisecond of its start).
TEST(BlfLog, EachFrameIsAnObjectOfItsKindWithItsFieldsDirectionAndTime) {
  TTestDir dir;
  const struct {
    TCanFrame frame;
    TBusDirection direction;
    uint8_t marks;
    TFrameTiming timing;
    TLogMoment at;
  } frames[] = {
      {Frame(0x123, {0x11, 0x22, 0x33}), TBusDirection::Tx, 0, {88, 176000}, Moment(1700000000, 223456789, 50, 100123456)},
      {Frame(k29 | 0x12345, {}), TBusDirection::Rx, 0, {}, Moment(1700000001, 0, 50, 876543210)},
      {Frame(0x800, Counting(8)), TBusDirection::Tx, 0, {}, Moment(1700000002, 0, 51, 0)},  // 29-bit: beyond 11 bits
      {Frame(0x7FF, Counting(12), true, true), TBusDirection::Tx, 0, {160, 149000}, Moment(1700000003, 0, 52, 5)},
      {Frame(k29 | 0x1FFFFFFF, Counting(64, 0x80), true), TBusDirection::Rx, kBusEsi, {}, Moment(1700000004, 0, 53, 0)},
      {Frame(0x001, Counting(3, 9), true, false), TBusDirection::Tx, kBusEsi, {}, Moment(1700000005, 0, 54, 0)},
      {Frame(0x002, {0xAA}), TBusDirection::Tx, kBusEsi, {}, Moment(0, 0, 49, 0)},  // before the start: 0; no ESI
  };
  TFrameLog log;
  log.Begin(TLogFormat::Blf, "can0", Moment(1700000000, 100500000, 50, 500000));
  for (const auto& f : frames) {
    TBusFrame seen;
    seen.Frame = f.frame;
    seen.Direction = f.direction;
    seen.Marks = f.marks;
    log.Add(seen, f.at, f.timing);
  }
  int err = -1;
  const std::string logPath = (dir.Path() / "x.log").string();
  EXPECT_EQ(log.PathFor(logPath), (dir.Path() / "x.blf").string());
  ASSERT_TRUE(log.WriteTo(logPath, err)) << err;
  const TBlfFile file = TakenApart(dir.Path() / "x.blf");
  ASSERT_EQ(file.Objects.size(), std::size(frames));

  const uint64_t nanos[] = {100123456, 876543210, 1000000000, 2000000005, 3000000000, 4000000000, 0};
  for (std::size_t i = 0; i < std::size(frames); ++i) {
    SCOPED_TRACE(i);
    const auto& f = frames[i];
    const TObject& o = file.Objects[i];
    EXPECT_EQ(o.Nanos, nanos[i]);
    const bool extended = (f.frame.CanId & k29) != 0 || f.frame.CanId > 0x7FF;
    const uint64_t id = (f.frame.CanId & 0x1FFFFFFF) | (extended ? k29 : 0);
    const std::string data(reinterpret_cast<const char*>(f.frame.Data), f.frame.Length);
    const bool tx = f.direction == TBusDirection::Tx;
    if (!f.frame.Fd) {
      EXPECT_EQ(o.Type, 86u) << "CAN_MESSAGE2";
      ASSERT_EQ(o.Body.size(), 24u);
      EXPECT_EQ(Le(o.Body, 0, 2), 1u) << "channel 1";
      EXPECT_EQ(Le(o.Body, 2, 1), tx ? 1u : 0u) << "the Tx flag, no other";
      EXPECT_EQ(Le(o.Body, 3, 1), f.frame.Length) << "the DLC";
      EXPECT_EQ(Le(o.Body, 4, 4), id);
      EXPECT_EQ(o.Body.substr(8, f.frame.Length), data);
      EXPECT_EQ(o.Body.substr(8 + f.frame.Length, 8 - f.frame.Length), std::string(8 - f.frame.Length, '\0'));
      EXPECT_EQ(Le(o.Body, 16, 4), f.timing.Nanos);
      EXPECT_EQ(Le(o.Body, 20, 1), f.timing.Bits);
      continue;
    }
    EXPECT_EQ(o.Type, 101u) << "CAN_FD_MESSAGE_64";
    ASSERT_EQ(o.Body.size(), 40u + f.frame.Length);
    EXPECT_EQ(Le(o.Body, 0, 1), 1u) << "channel 1";
    EXPECT_EQ(Le(o.Body, 1, 1), DlcOfLength(f.frame.Length));
    EXPECT_EQ(Le(o.Body, 2, 1), f.frame.Length) << "valid data bytes";
    EXPECT_EQ(Le(o.Body, 4, 4), id);
    EXPECT_EQ(Le(o.Body, 8, 4), f.timing.Nanos);
    EXPECT_EQ(Le(o.Body, 12, 4), 0x1000u | (f.frame.Brs ? 0x2000u : 0) | (f.marks & kBusEsi ? 0x4000u : 0))
        << "EDL, BRS, ESI";
    EXPECT_EQ(Le(o.Body, 32, 2), f.timing.Bits);
    EXPECT_EQ(Le(o.Body, 34, 1), tx ? 1u : 0u) << "direction";
    EXPECT_EQ(Le(o.Body, 35, 1), 0u) << "no extended data";
    EXPECT_EQ(o.Body.substr(40), data);
  }
}

// The header, complete when the file appears: its own size, the file's,
// the objects' uncompressed, how many there are, and the local time the
// log began and its last frame's, to the millisecond.
TEST(BlfLog, TheFileHeaderCountsAndTimesWhatTheFileHolds) {
  const TEnvValue utc("TZ", "UTC");
  tzset();
  TTestDir dir;
  TFrameLog log;
  // Tuesday 14 November 2023, 22:13:20.100 UTC.
  log.Begin(TLogFormat::Blf, "can0", Moment(1700000000, 100500000, 50, 500000));
  for (int i = 0; i < 3; ++i) log.Add(Frame(0x100 + i, Counting(5)), Moment(1700000000, 0, 50 + i, 250000000));
  int err = 0;
  ASSERT_TRUE(log.WriteTo((dir.Path() / "x.log").string(), err));
  const TBlfFile file = TakenApart(dir.Path() / "x.blf");
  tzset();
  const std::string& h = file.Bytes;
  EXPECT_EQ(Le(h, 4, 4), 144u);
  EXPECT_EQ(Le(h, 16, 8), h.size()) << "the file's size";
  uint64_t uncompressed = 144;
  for (const TContainer& c : file.Containers) uncompressed += 32 + c.Said;
  EXPECT_EQ(Le(h, 24, 8), uncompressed);
  EXPECT_EQ(Le(h, 32, 4), 3u) << "the objects in the containers";
  const uint64_t start[] = {2023, 11, 2, 14, 22, 13, 20, 100};
  // The last frame: 2.25 s after a start at 50.0005 s on the monotonic clock.
  const uint64_t last[] = {2023, 11, 2, 14, 22, 13, 20, 0};
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(Le(h, 40 + 2 * i, 2), start[i]) << "start, field " << i;
    EXPECT_EQ(Le(h, 56 + 2 * i, 2), last[i]) << "last object, field " << i;
  }
  EXPECT_EQ(h.substr(72, 144 - 72), std::string(72, '\0'));
}

// 128 KiB of objects a container, as Vector's tools cut them: the stream of
// objects goes on from one container into the next, in the middle of an
// object where the cut falls there; no object is lost or doubled.
TEST(BlfLog, ContainersCarry128KiBEachAndObjectsRunOnIntoTheNext) {
  TTestDir dir;
  TFrameLog log;
  log.Begin(TLogFormat::Blf, "can0", Moment(1700000000, 0, 50, 0));
  constexpr int kFrames = 6000;
  for (int i = 0; i < kFrames; ++i)
    log.Add(Frame(0x100 + i % 50, Counting(i % 9, static_cast<uint8_t>(i)), i % 3 == 0, i % 2 == 0),
            Moment(1700000000, 0, 50 + i / 1000, (i % 1000) * 1000000L));
  int err = 0;
  ASSERT_TRUE(log.WriteTo((dir.Path() / "x.log").string(), err));
  const TBlfFile file = TakenApart(dir.Path() / "x.blf");
  ASSERT_GE(file.Containers.size(), 3u);
  for (std::size_t i = 0; i + 1 < file.Containers.size(); ++i) EXPECT_EQ(file.Containers[i].Said, 128u * 1024) << i;
  std::size_t starts = 0;
  for (const TContainer& c : file.Containers) starts += c.Objects.rfind("LOBJ", 0) == 0 ? 1 : 0;
  EXPECT_LT(starts, file.Containers.size()) << "some container begins inside an object";
  ASSERT_EQ(file.Objects.size(), static_cast<std::size_t>(kFrames));
  for (int i = 0; i < kFrames; ++i) {
    const TObject& o = file.Objects[static_cast<std::size_t>(i)];
    EXPECT_EQ(o.Type, i % 3 == 0 ? 101u : 86u) << i;
    EXPECT_EQ(Le(o.Body, 4, 4), 0x100u + i % 50) << i;
    EXPECT_EQ(o.Nanos, static_cast<uint64_t>(i) * 1000000) << i;
  }
}

TEST(BlfLog, ALogWithoutFramesIsItsHeaderAlone) {
  TTestDir dir;
  TFrameLog log;
  log.Begin(TLogFormat::Blf, "can0", Moment(1700000000, 0, 50, 0));
  int err = 0;
  ASSERT_TRUE(log.WriteTo((dir.Path() / "x.log").string(), err));
  const std::string bytes = ReadBytes(dir.Path() / "x.blf");
  ASSERT_EQ(bytes.size(), 144u);
  EXPECT_EQ(bytes.substr(0, 4), "LOGG");
  EXPECT_EQ(Le(bytes, 16, 8), 144u);
  EXPECT_EQ(Le(bytes, 32, 4), 0u);
}

// Objects a failed write could not get out stay, and go into the next file
// with the beginning they were stamped against; the file itself is never
// left half there.
TEST(BlfLog, ObjectsAFailedWriteKeptGoOutLaterWithTheirBeginning) {
  TTestDir dir;
  TFrameLog log;
  log.Begin(TLogFormat::Blf, "can0", Moment(1700000000, 0, 10, 0));
  log.Add(Frame(0x100, {0xAB}), Moment(0, 0, 11, 0));
  int err = 0;
  EXPECT_FALSE(log.WriteTo((dir.Path() / "gone" / "x.log").string(), err));
  EXPECT_EQ(err, ENOENT);
  ASSERT_TRUE(log.HasKeptLines());
  log.Begin(TLogFormat::Candump, "other", Moment(1800000000, 0, 500, 0));
  EXPECT_EQ(log.Format(), TLogFormat::Blf);
  log.Add(Frame(0x101, {0xCD}), Moment(0, 0, 12, 0));
  ASSERT_TRUE(log.WriteTo((dir.Path() / "x.log").string(), err));
  const TBlfFile file = TakenApart(dir.Path() / "x.blf");
  ASSERT_EQ(file.Objects.size(), 2u);
  EXPECT_EQ(file.Objects[0].Nanos, 1000000000u);
  EXPECT_EQ(file.Objects[1].Nanos, 2000000000u);
  EXPECT_FALSE(log.HasKeptLines());
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir.Path())) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1u) << "nothing written aside is left behind";
}

// The worker's flush: a BLF file of its own at each flush, each frame with
// its bits and time on the bus at the run's rates, classic ones too.
TEST(BlfFlush, EveryFlushWritesAWholeBlfFileWithTheRunsTimings) {
  TTestDir dir;
  WorkerHarness h;
  h.Block->ExeDir = dir.DirWithSlash();
  h.W->Run.AdapterLog = false;
  h.W->Run.LogFormat = TLogFormat::Blf;
  h.W->Run.CanBaud = 500000;
  h.W->Run.DataBaud = 2000000;
  h.W->BeginFrameLog();
  const TCanFrame classic = Frame(0x123, {0x11, 0x22});
  const TCanFrame fd = Frame(0x124, Counting(16), true, true);
  h.W->LogCanFrame(classic);
  h.W->FlushLog();
  h.W->LogCanFrame(fd);
  h.W->FlushLog();
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir.Path())) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_EQ(files.size(), 2u);
  const TBlfFile first = TakenApart(files[0]), second = TakenApart(files[1]);
  EXPECT_EQ(files[0].extension(), ".blf");
  ASSERT_EQ(first.Objects.size(), 1u);
  ASSERT_EQ(second.Objects.size(), 1u);
  const uint32_t classicBits = ExactFrameBits(classic.CanId, classic.Data, classic.Length);
  EXPECT_EQ(Le(first.Objects[0].Body, 20, 1), classicBits);
  EXPECT_EQ(Le(first.Objects[0].Body, 16, 4), classicBits * 2000u) << "ns at 500 kbit/s";
  const TFdFrameBits fdBits = FdFrameBits(fd.CanId, fd.Data, fd.Length, true);
  EXPECT_EQ(Le(second.Objects[0].Body, 32, 2), fdBits.Nominal + fdBits.Data);
  EXPECT_EQ(Le(second.Objects[0].Body, 8, 4), fdBits.Nominal * 2000u + fdBits.Data * 500u);
}

}  // namespace
