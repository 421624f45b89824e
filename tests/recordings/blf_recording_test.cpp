// BLF recordings read: hand-made files for every frame object and every
// way of storing them that Vector's tools and others write, what is passed
// over and counted, and broken files refused with where they break; and
// the program's own BLF log made into a template again.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blf_makers.h"
#include "file_test_helpers.h"
#include "frame_log.h"
#include "recording_reads.h"
#include "template_file.h"
#include "template_from_recording.h"
#include "test_dir.h"

namespace {

constexpr uint32_t k29 = 0x80000000u;

class BlfRecording : public ::testing::Test {
 protected:
  TRecordingFrames Read(const std::string& bytes, const std::string& name = "drive.blf") {
    path_ = (dir_.Path() / name).string();
    WriteBytes(path_, bytes);
    return ReadRecordingFrames(path_);
  }
  std::string Refusal(const std::string& bytes) {
    const TRecordingFrames got = Read(bytes);
    EXPECT_FALSE(got.Done);
    const std::string head = "Recording " + path_ + ", ";
    EXPECT_EQ(got.Read.Error.rfind(head, 0), 0u) << got.Read.Error;
    return got.Read.Error.substr(std::min(head.size(), got.Read.Error.size()));
  }

  TTestDir dir_;
  std::string path_;
};

std::vector<uint8_t> Counting(std::size_t n, uint8_t first = 0) {
  std::vector<uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(first + i);
  return bytes;
}

std::string Data(const TLoggedFrame& f) { return std::string(f.Data, f.Data + f.Length); }

// Each frame object as its writers fill it: the identifier and its kind,
// FD and BRS, the length its DLC stands for and the data; the stamp in
// either unit and either header version.
TEST_F(BlfRecording, EachFrameObjectGivesItsFrame) {
  const std::vector<uint8_t> eight = Counting(8, 0x10);
  const struct {
    const char* name;
    std::string object;
    uint32_t canId;
    bool fd, brs;
    std::string data;
    int64_t micros;
  } cases[] = {
      {"CAN_MESSAGE", BlfObject(1, CanMessageBody(1, 0, 3, 0x123, {1, 2, 3}), 1500000), 0x123, false, false, "\x01\x02\x03", 1500},
      {"CAN_MESSAGE, 29-bit, DLC 15 is 8 bytes", BlfObject(1, CanMessageBody(1, 1, 15, k29 | 0x1ABCDEF, eight), 0), k29 | 0x1ABCDEF,
       false, false, BlfBytes(eight), 0},
      {"CAN_MESSAGE2", BlfObject(86, CanMessage2Body(1, 1, 2, 0x7FF, {9, 8}, 176000, 88), 2000000000), 0x7FF, false, false,
       "\x09\x08", 2000000},
      {"CAN_FD_MESSAGE with BRS and ESI", BlfObject(100, CanFdMessageBody(1, 0, 9, 0x100, 0x7, Counting(12)), 3000), 0x100,
       true, true, BlfBytes(Counting(12)), 3},
      {"CAN_FD_MESSAGE without EDL: classic", BlfObject(100, CanFdMessageBody(1, 0, 2, 0x101, 0, {5, 6}), 0), 0x101, false,
       false, "\x05\x06", 0},
      {"CAN_FD_MESSAGE_64, 64 bytes", BlfObject(101, CanFd64Body(1, 15, k29 | 0x5, 0x1000, 1, Counting(64, 0x40)), 7000000),
       k29 | 0x5, true, false, BlfBytes(Counting(64, 0x40)), 7000},
      {"CAN_FD_MESSAGE_64 with extended data", BlfObject(101, CanFd64Body(1, 9, 0x102, 0x3000, 0, Counting(12), std::string(12, 'x')), 0),
       0x102, true, true, BlfBytes(Counting(12)), 0},
      {"CAN_FD_MESSAGE_64 without EDL: classic", BlfObject(101, CanFd64Body(1, 3, 0x103, 0, 0, {7, 7, 7}), 0), 0x103, false,
       false, "\x07\x07\x07", 0},
      {"header version 2", BlfObject(86, CanMessage2Body(1, 0, 1, 0x104, {0xEE}, 0, 0), 4000000, 2), 0x104, false, false,
       "\xEE", 4000},
      {"stamps of 10 us", BlfObject(1, CanMessageBody(1, 0, 1, 0x105, {0xDD}), 12345, 1, 1), 0x105, false, false, "\xDD",
       123450},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TRecordingFrames got = Read(BlfInContainers(c.object, {}));
    ASSERT_TRUE(got.Done) << got.Read.Error;
    ASSERT_EQ(got.Frames.size(), 1u);
    const TLoggedFrame& f = got.Frames[0];
    EXPECT_EQ(f.CanId, c.canId);
    EXPECT_EQ(f.Fd, c.fd);
    EXPECT_EQ(f.Brs, c.brs);
    EXPECT_EQ(Data(f), c.data);
    EXPECT_EQ(f.Micros, c.micros);
    EXPECT_EQ(got.Read.Kind, TRecordingKind::Blf);
    EXPECT_EQ(got.Read.Bus, "1");
  }
}

// However the stream of objects is cut into containers, stored or
// compressed, in an object's header or its body or its padding, the same
// frames come out; and objects may stand in the file without a container.
TEST_F(BlfRecording, ObjectsRunOnAcrossContainersCutAnywhere) {
  std::string objects;
  for (int i = 0; i < 40; ++i)
    objects += i % 2 == 0 ? BlfObject(86, CanMessage2Body(1, 0, 3, 0x200 + i, Counting(3, i), 0, 0), i * 1000000ull)
                          : BlfObject(101, CanFd64Body(1, 1, 0x200 + i, 0x1000, 1, {static_cast<uint8_t>(i)}), i * 1000000ull);
  const std::size_t size = objects.size();
  const struct {
    const char* name;
    std::string file;
  } cases[] = {
      {"one container", BlfInContainers(objects, {})},
      {"cut within headers and bodies", BlfInContainers(objects, {5, 60, 61, 200, 777, size - 3})},
      {"a container a byte", [&] {
         std::vector<std::size_t> cuts;
         for (std::size_t at = 1; at < 300; ++at) cuts.push_back(at);
         return BlfInContainers(objects, cuts);
       }()},
      {"stored", BlfInContainers(objects, {100, 1000}, false)},
      {"stored and compressed", BlfFileHeader() + BlfContainer(objects.substr(0, 333), false) +
                                    BlfContainer(objects.substr(333), true)},
      {"no containers", BlfFileHeader() + objects},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TRecordingFrames got = Read(c.file);
    ASSERT_TRUE(got.Done) << got.Read.Error;
    ASSERT_EQ(got.Frames.size(), 40u);
    for (int i = 0; i < 40; ++i) {
      EXPECT_EQ(got.Frames[i].CanId, 0x200u + i) << i;
      EXPECT_EQ(got.Frames[i].Micros, i * 1000) << i;
      EXPECT_EQ(got.Frames[i].Length, i % 2 == 0 ? 3 : 1) << i;
    }
  }
}

// What a template cannot send is passed over by its size and counted in
// the title and the note: error frames, remote frames, other channels'
// frames, and objects of every other kind, whatever their size.
TEST_F(BlfRecording, ObjectsOfOtherKindsArePassedOverAndCounted) {
  std::string objects;
  for (int i = 0; i < 20; ++i) objects += BlfObject(86, CanMessage2Body(1, 0, 2, 0x123, {1, 2}, 0, 0), i * 10000000ull);
  objects += BlfObject(73, std::string(32, '\0'), 0);  // CAN_ERROR_EXT
  objects += BlfObject(73, std::string(32, '\0'), 0);
  objects += BlfObject(1, CanMessageBody(1, 0x80, 4, 0x124, {}), 0);                 // remote
  objects += BlfObject(86, CanMessage2Body(2, 0, 1, 0x125, {1}, 0, 0), 0);          // channel 2
  objects += BlfObject(96, std::string(300001, 'm'), 0);                            // a marker, large, odd in size
  objects += BlfObject(65, std::string(7, 'a'), 0);                                 // a text of the recorder
  objects += BlfObject(65, "", 0);
  objects += BlfObject(86, CanMessage2Body(1, 0, 2, 0x126, {3, 4}, 0, 0), 0);
  const std::string path = (dir_.Path() / "mixed.blf").string();
  WriteBytes(path, BlfInContainers(objects, {1000, 150000, 299000}));
  const TRecordingTemplate made = TemplateFromRecording(path, std::nullopt);
  ASSERT_EQ(made.Error, "");
  EXPECT_EQ(made.Read.Frames, 21u);
  EXPECT_EQ(made.Read.ErrorFrames, 2u);
  EXPECT_EQ(made.Read.Remote, 1u);
  EXPECT_EQ(made.Read.OtherBus, 1u);
  EXPECT_EQ(made.Lines[0],
            "From mixed.blf (channel 1), 2 identifiers, bit rate not recorded: 500000 assumed; left out: 1 remote frame, "
            "2 error frames, 1 frame of other buses than 1, 3 BLF objects of other kinds (types 65, 96)");
}

// A file's bytes tell it, not its name; and CAN_MESSAGE2's bits over its
// time on the bus give the bit rate, as Vector's tools and the program
// write them.
TEST_F(BlfRecording, ABlfFileIsToldByItsContentAndGivesItsBitRate) {
  std::string objects;
  for (int i = 0; i < 5; ++i) objects += BlfObject(86, CanMessage2Body(1, 0, 2, 0x123, {1, 2}, 264000, 66), i * 1000000ull);
  const TRecordingFrames got = Read(BlfInContainers(objects, {}), "recording.log");
  ASSERT_TRUE(got.Done) << got.Read.Error;
  EXPECT_EQ(got.Frames.size(), 5u);
  EXPECT_EQ(got.Read.BitRate, 250000u);
}

// Broken files: refused with what is wrong and where, by byte and object
// number, never a crash or a wait.
TEST_F(BlfRecording, BrokenFilesAreRefusedWithWhatAndWhere) {
  const std::string one = BlfObject(86, CanMessage2Body(1, 0, 2, 0x123, {1, 2}, 0, 0), 0);  // 56 bytes
  const std::string good = BlfInContainers(one + one, {});
  std::string corrupt = good;
  corrupt[144 + 40] ^= 0x55;  // inside the zlib stream
  const std::string stored = BlfInContainers(one + one + one, {}, false);
  const struct {
    const char* name;
    std::string file;
    std::string error;
  } cases[] = {
      {"cut in the file header", good.substr(0, 50), "its file header is cut short: the file is 50 bytes long"},
      {"a header of a wrong size", "LOGG" + Le(16, 4) + std::string(140, '\0'),
       "its file header gives its own size as 16 bytes, not 72 to 4096 (144 in the files of Vector's tools)"},
      {"a container that does not inflate", corrupt, "container 1 at byte 144: it does not inflate (zlib: "},
      {"a zlib stream cut short", [&] {
         std::string c = BlfContainer(one + one);
         const std::size_t cut = 12;
         std::string shorter = c.substr(0, c.size() - (c.size() - 32) % 4 - cut);
         const uint64_t size = shorter.size();
         shorter.replace(8, 4, Le(size, 4));
         return BlfFileHeader() + shorter;
       }(),
       "container 1 at byte 144: it does not inflate: its zlib stream ends before its end"},
      {"a container past the file's end", good.substr(0, good.size() - 8),
       "container 1 at byte 144: its size "},
      {"an object past the last container's end", BlfInContainers(one + one.substr(0, 30), {}),
       "object 2 at byte 56 of what container 1 (at byte 144) carries: it is cut short: the file ends before its 56 "
       "bytes do"},
      {"an object within an object's header", BlfInContainers(one + one.substr(0, 10), {}),
       "object 2 at byte 56 of what container 1 (at byte 144) carries: the file ends within its header, 10 bytes of it"},
      {"no object where one must begin", BlfInContainers(one + "XXXXXXXXLOBJ" + one, {}),
       "object 2 at byte 60 of what container 1 (at byte 144) carries: no object begins here (no LOBJ)"},
      {"a stray top-level byte", good + "Z", "byte " + std::to_string(good.size()) +
                                              ": the file ends within an object's header, 1 byte of it"},
      {"an unknown compression", [&] {
         std::string f = good;
         f[144 + 16] = 5;
         return f;
       }(),
       "container 1 at byte 144: its compression method is 5, neither 0 (none) nor 2 (zlib)"},
      {"a frame object larger than any", BlfInContainers(BlfObject(101, std::string(2000, '\0'), 0), {}),
       "object 1 at byte 0 of what container 1 (at byte 144) carries: a CAN frame of type 101 of 2032 bytes, more "
       "than any frame's object (1024)"},
      {"an object larger than any", [&] {
         std::string o = one;
         o.replace(8, 4, Le(0x7FFFFFFF, 4));
         return BlfInContainers(o, {});
       }(),
       "object 1 at byte 0 of what container 1 (at byte 144) carries: its size 2147483647 is more than any object of a "
       "recording (16777216 bytes)"},
      {"an object smaller than its header", [&] {
         std::string o = one;
         o.replace(8, 4, Le(8, 4));
         return BlfInContainers(o, {});
       }(),
       "object 1 at byte 0 of what container 1 (at byte 144) carries: its size 8 is less than the 16 bytes of its own "
       "header"},
      {"a header version none writes", BlfInContainers(BlfObject(86, CanMessage2Body(1, 0, 1, 1, {1}, 0, 0), 0, 3), {}),
       "object 1 at byte 0 of what container 1 (at byte 144) carries: its header version is 3, neither 1 nor 2"},
      {"a DLC past 15", BlfInContainers(BlfObject(1, CanMessageBody(1, 0, 16, 1, {}), 0), {}),
       "object 1 at byte 0 of what container 1 (at byte 144) carries: its DLC 16 is more than 15"},
      {"fewer bytes than the DLC says", BlfInContainers(BlfObject(101, CanFd64Body(1, 10, 1, 0x1000, 0, Counting(12)), 0), {}),
       "object 1 at byte 0 of what container 1 (at byte 144) carries: its DLC 10 stands for 16 data bytes, but it "
       "holds 12"},
      {"an 11-bit identifier past 7FF", BlfInContainers(BlfObject(1, CanMessageBody(1, 0, 0, 0x800, {}), 0), {}),
       "object 1 at byte 0 of what container 1 (at byte 144) carries: its identifier 2048 has no 29-bit mark and "
       "more than 11 bits"},
      {"a top-level object cut short", BlfFileHeader() + one.substr(0, 40),
       "object 1 at byte 144: its size 56 runs past the end of the file (184 bytes)"},
      {"a stored container's object in the top level's place", stored.substr(0, stored.size() - 4),
       "container 1 at byte 144: its size "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string error = Refusal(c.file);
    EXPECT_EQ(error.substr(0, c.error.size()), c.error);
    EXPECT_EQ(error.substr(error.size() - 23), "; no template was made.") << error;
  }
}

// The program's own BLF log of a run's frames, made into a template: the
// frames come back with their periods, counter and checksum, the bit rate
// from the bits and times it wrote.
TEST_F(BlfRecording, TheProgramsOwnBlfLogBecomesATemplateAgain) {
  TFrameLog log;
  const auto at = [](int64_t micros) {
    return TLogMoment{{1700000000 + micros / 1000000, static_cast<long>(micros % 1000000) * 1000},
                      {100 + micros / 1000000, static_cast<long>(micros % 1000000) * 1000}};
  };
  log.Begin(TLogFormat::Blf, "can0", at(0));
  for (int n = 0; n < 500; ++n) {
    TCanFrame frame;
    frame.CanId = 0x1A0;
    frame.Length = 4;
    const uint8_t counter = static_cast<uint8_t>(n % 16);
    frame.Data[1] = counter;
    frame.Data[2] = static_cast<uint8_t>(n / 50);
    frame.Data[3] = 0x33;
    frame.Data[0] = static_cast<uint8_t>(frame.Data[1] ^ frame.Data[2] ^ frame.Data[3]);
    log.Add(frame, at(n * 20000 + n % 3 * 100), {70, 140000}, n % 2 ? TBusDirection::Rx : TBusDirection::Tx);
  }
  int err = 0;
  const std::string logPath = (dir_.Path() / "run.log").string();
  ASSERT_TRUE(log.WriteTo(logPath, err));
  const TRecordingTemplate made = TemplateFromRecording((dir_.Path() / "run.blf").string(), std::nullopt);
  ASSERT_EQ(made.Error, "");
  ASSERT_EQ(made.Lines.size(), 9u);
  EXPECT_EQ(made.Lines[0], "From run.blf (channel 1), 1 identifier");
  EXPECT_EQ(made.Lines[1], "500000");
  EXPECT_EQ(made.Lines[8].substr(0, 39), "1 0013 000001A0 39 03 09 33            ");
  EXPECT_EQ(made.Lines[8].substr(39), " counter=1.0/4 checksum=0:xor from 500 frames 20 ms apart");
}

}  // namespace
