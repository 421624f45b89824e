// A template made from a recording on the command line: written to
// standard output, from a file or a pipe, and refused with nothing written.

#include "blf_makers.h"
#include "command_line_fixture.h"
#include "recording_makers.h"
#include "text_lines.h"

namespace {

using TBytes = std::vector<uint8_t>;

// A frame line: the head padded to 39 characters, then the tail.
std::string Line(std::string head, const std::string& tail) {
  head.resize(39, ' ');
  return head + tail;
}

// A minute of two frames: one with a counter in byte 1's low nibble and an
// xor checksum in byte 0, one plain; and a frame seen once.
std::string Recording() {
  return CandumpText(Merged({
      FramesWithGaps(0x123, 0, {20}, 3000,
                     [](int n) {
                       const uint8_t counter = static_cast<uint8_t>(n % 16);
                       return TBytes{static_cast<uint8_t>(counter ^ 0x22 ^ 0x33), counter, 0x22, 0x33};
                     }),
      FramesWithGaps(0x80012345, 5, {100}, 600, [](int) { return TBytes{0xDE, 0xAD}; }),
      FramesWithGaps(0x7DF, 30000, {1}, 1, [](int) { return TBytes{0x02, 0x3E}; }),
  }));
}

// The data a frame carried on the wire, each repeat left out: a frame whose
// echo a busy machine delayed past its wait goes again with the same bytes.
std::vector<std::vector<uint8_t>> DistinctData(const TWire& wire) {
  std::vector<std::vector<uint8_t>> data;
  for (const TWireFrame& f : wire)
    if (data.empty() || data.back() != f.Data) data.push_back(f.Data);
  return data;
}

class TemplateFrom : public CommandLine {
 protected:
  fs::path RecordingFile() const { return dir.Path() / "drive.log"; }
  TChild Run(std::vector<std::string> args, int stdoutFd = -1) {
    args.insert(args.begin(), kProgram);
    TChildOptions options = Options(args);
    options.StdoutFd = stdoutFd;
    return TChild(options);
  }
};

TEST_F(TemplateFrom, ARecordingBecomesATemplateOnStandardOutputThatRunsWithLivingFrames) {
  WriteBytes(RecordingFile(), Recording());
  TChild made = Run({"--template-from", RecordingFile().string()});
  ASSERT_EQ(made.Wait(kEnd), 0) << made.Stderr();
  const std::vector<std::string> lines = SplitLines(made.Stdout());
  EXPECT_EQ(JoinLines(lines), made.Stdout()) << "the lines do not end in CR LF";
  ASSERT_EQ(lines.size(), 11u) << made.Stdout();
  EXPECT_EQ(lines[0], "From drive.log (can0), 3 identifiers, bit rate not recorded: 500000 assumed");
  EXPECT_EQ(lines[1], "500000");
  EXPECT_EQ(lines[8], Line("1 0013 00000123 16 07 22 33", " counter=1.0/4 checksum=0:xor from 3000 frames 20 ms apart"));
  EXPECT_EQ(lines[9], Line("0 0000 000007DF 02 3E", " from 1 frame: seen once"));
  EXPECT_EQ(lines[10], Line("1 0063 80012345 DE AD", " from 600 frames 100 ms apart"));
  EXPECT_EQ(made.Stderr(), kName + ": 3 frames from 3601 CAN frames of can0\n" +
                           kName + ": note: the recording gives no bit rate; the template says 500000 b/s "
                           "(--bit-rate N gives another)\n");

  // The template runs as written: the counter counts on past its top value
  // and the checksum fits.
  WriteBytes(TemplateFile(), made.Stdout());
  StartEmulator();
  TChild run(Options(Args({})));
  const bool counted = WaitUntilFrames(
      [](const std::vector<TRecordedFrame>& frames) { return DistinctData(WireOf(frames, 0x123)).size() >= 20; });
  run.Signal(SIGTERM);
  ASSERT_EQ(run.Wait(kEnd), 0) << run.Stderr();
  ASSERT_TRUE(counted);
  const std::vector<TBytes> data = DistinctData(WireOf(emulator->Frames(), 0x123));
  for (std::size_t i = 0; i < data.size(); ++i) {
    const TBytes& d = data[i];
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[1], i % 16) << i;
    EXPECT_EQ(d[0], d[1] ^ d[2] ^ d[3]) << i;
  }
}

TEST_F(TemplateFrom, TheRecordingMayComeFromStandardInputAndTheBitRateFromTheCommandLine) {
  const std::string recording = Recording();
  for (const char* path : {"-", "/dev/stdin"}) {
    SCOPED_TRACE(path);
    int pipeFds[2];
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    TChildOptions options = Options({kProgram, "--template-from", path, "--bit-rate=250000"});
    options.StdinFd = pipeFds[0];
    TChild made(options);
    ::close(pipeFds[0]);
    // More than a pipe holds: the program reads while it is written.
    for (std::size_t at = 0; at < recording.size();) {
      const ssize_t n = ::write(pipeFds[1], recording.data() + at, recording.size() - at);
      ASSERT_GT(n, 0);
      at += static_cast<std::size_t>(n);
    }
    ::close(pipeFds[1]);
    ASSERT_EQ(made.Wait(kEnd), 0) << made.Stderr();
    const std::vector<std::string> lines = SplitLines(made.Stdout());
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[1], "250000");
    EXPECT_EQ(lines[0].find("From "), 0u);
    EXPECT_EQ(lines[0].find("assumed"), std::string::npos);
  }
}

// A BLF file is told by its first bytes, through a pipe too, where its size
// is not known beforehand: one cut short is refused where it ends.
TEST_F(TemplateFrom, ABlfRecordingComesThroughAPipeAndOneCutShortIsRefused) {
  std::string objects;
  for (int n = 0; n < 300; ++n)
    objects += BlfObject(86, CanMessage2Body(1, 1, 2, 0x123, {static_cast<uint8_t>(n), 0x22}, 0, 0), n * 10000000ull);
  const std::string whole = BlfInContainers(objects, {5000});
  const struct {
    std::string bytes;
    int status;
    std::string stderrStart;
  } cases[] = {
      {whole, 0, kName + ": 1 frame from 300 CAN frames of channel 1\n"},
      {whole.substr(0, 1000), 2,
       kName + ": Recording from standard input, container 2 at byte 868: the file ends within it: 100 of its 1515 "
               "bytes after its header are there; no template was made.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    int pipeFds[2];
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    TChildOptions options = Options({kProgram, "--template-from", "-"});
    options.StdinFd = pipeFds[0];
    TChild made(options);
    ::close(pipeFds[0]);
    for (std::size_t at = 0; at < c.bytes.size();) {
      const ssize_t n = ::write(pipeFds[1], c.bytes.data() + at, c.bytes.size() - at);
      ASSERT_GT(n, 0);
      at += static_cast<std::size_t>(n);
    }
    ::close(pipeFds[1]);
    ASSERT_EQ(made.Wait(kEnd), c.status) << made.Stderr();
    EXPECT_EQ(made.Stderr().rfind(c.stderrStart, 0), 0u) << made.Stderr();
    if (c.status == 0) {
      EXPECT_EQ(SplitLines(made.Stdout())[0],
                "From standard input (channel 1), 1 identifier, bit rate not recorded: 500000 assumed");
    }
  }
}

TEST_F(TemplateFrom, UsageErrorsAndRecordingsThatCannotBeReadWriteNothing) {
  WriteBytes(RecordingFile(), Recording());
  const fs::path bad = dir.Path() / "bad.log";
  WriteBytes(bad, "(1700000000.000000) can0 123#11\n(1700000000.010000) can0 123#1\n(1700000000.020000) can0 123#11\n");
  const std::string rec = RecordingFile().string();
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--template-from", bad.string()},
       kName + ": Recording " + bad.string() +
           ", line 2: the data \"1\" is not pairs of hexadecimal digits; no template was made.\n"},
      {{"--template-from", (dir.Path() / "none.log").string()},
       kName + ": Recording " + (dir.Path() / "none.log").string() + ": there is no such file.\n"},
      {{"--template-from"}, kName + ": option '--template-from' needs a value\n" + SynopsisHead()},
      {{"--template-from", rec, "--bit-rate", "fast"},
       kName + ": 'fast' is not a valid value for --bit-rate: a whole number of bit/s is needed\n"},
      {{"--template-from", rec, "--bit-rate", "2000000"},
       kName + ": '2000000' is not a valid value for --bit-rate: the CAN bit rate 2000000 b/s is outside"},
      {{"--template-from", rec, "--port", "/dev/ttyUSB0"},
       kName + ": '--port' is for runs, not for --template-from\n" + SynopsisHead()},
      {{"--template-from", rec, "--bitrate", "1"}, kName + ": unknown option '--bitrate'\n"},
      {{"--template-from", rec, "--message", "EEC1"},
       kName + ": '--message' is for a database (a .dbc file), and " + rec + " is a recording\n"},
      {{"--headless", "--port", Port(), "--template-from", rec}, kName + ": '--port' is for runs, not for --template-from"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    TChild child = Run(c.args);
    EXPECT_EQ(child.Wait(kEnd), 2);
    EXPECT_TRUE(Contains(child.Stderr(), c.message)) << child.Stderr();
    EXPECT_EQ(child.Stdout(), "");
  }
}

// E2E profiles 5 and 4 in CAN FD frames of 64 bytes, their CRCs computed by
// the fixture's own generator (tests/recordings/make_fd_crc_log.py).
TEST_F(TemplateFrom, AnFdRecordingWithCrcsOver64BytesBecomesATemplateWithThoseChecksums) {
  const fs::path fixture = kSourceDir / "tests" / "recordings" / "fixtures" / "fd_crc.log";
  TChild made = Run({"--template-from", fixture.string()});
  ASSERT_EQ(made.Wait(kEnd), 0) << made.Stderr();
  const std::vector<std::string> lines = SplitLines(made.Stdout());
  ASSERT_EQ(lines.size(), 10u) << made.Stdout();
  EXPECT_EQ(lines[8].substr(0, 23), "1 0009 FD+BRS 000001A0 ");
  EXPECT_TRUE(Contains(lines[8], "  counter=2.0/8 checksum=0:crc16ccitt@1234 from 40 frames 10 ms apart")) << lines[8];
  EXPECT_EQ(lines[9].substr(0, 29), "1 0009 FD+BRS 98DAF1A0 00 40 ");
  EXPECT_TRUE(Contains(lines[9], "  counter=3.0/8 checksum=8:crc32p4 from 40 frames 10 ms apart")) << lines[9];
}

TEST_F(TemplateFrom, TheUsageTellsOfIt) {
  TChild help = Run({"--help"});
  ASSERT_EQ(help.Wait(kEnd), 0);
  const std::string synopsis = "       " + kName + " --template-from RECORDING [--bit-rate N] [--received-only]\n";
  EXPECT_TRUE(Contains(help.Stdout(), synopsis));
  EXPECT_TRUE(Contains(help.Stdout(), "  --bit-rate N "));
  EXPECT_TRUE(Contains(help.Stdout(), "  --received-only "));
  TChild typo = Run({"--headles"});
  EXPECT_EQ(typo.Wait(kEnd), 2);
  EXPECT_TRUE(Contains(typo.Stderr(), synopsis)) << typo.Stderr();
}

TEST_F(TemplateFrom, AStandardOutputThatTakesNothingEndsWithStatus1) {
  WriteBytes(RecordingFile(), Recording());
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  TChild child = Run({"--template-from", RecordingFile().string()}, full);
  ::close(full);
  EXPECT_EQ(child.Wait(kEnd), 1);
  EXPECT_TRUE(Contains(child.Stderr(),
                       kName + ": the template could not be written to standard output: No space left on device\n"))
      << child.Stderr();
}

}  // namespace

namespace {

// A template's frame lines by identifier field: the line's first 15
// characters (flag, period, identifier) and its rule words.
struct TFrameOfTemplate {
  std::string Head;
  std::string Counter;
  std::string Checksum;  // algorithm and byte, without a data identifier
};

std::map<std::string, TFrameOfTemplate> FramesOfTemplate(const std::string& text) {
  static const std::regex counter(R"((counter=\S+))"), checksum(R"(checksum=(\d+:[a-z0-9]+))");
  std::map<std::string, TFrameOfTemplate> frames;
  const std::vector<std::string> lines = SplitLines(text);
  for (std::size_t i = 8; i < lines.size(); ++i) {
    if (lines[i].size() < 18) continue;
    TFrameOfTemplate f{lines[i].substr(0, 15), "", ""};
    std::smatch m;
    if (std::regex_search(lines[i], m, counter)) f.Counter = m[1];
    if (std::regex_search(lines[i], m, checksum)) f.Checksum = m[1];
    frames[lines[i].substr(7, 8)] = f;
  }
  return frames;
}

// What a candump log shows of one identifier's timing, by the rule a
// template is made by: each gap rounded to the millisecond; the middle one,
// or the two in the middle averaged and rounded up from a half; periodic
// when at least 80 % of the gaps lie within 20 % (at least 1 ms) of it.
struct TLoggedTiming {
  std::size_t Gaps = 0;
  uint32_t MedianMs = 0;
  bool Periodic = false;
};

// Each identifier's timing in a candump log, by identifier as a template
// writes it (bit 31: 29-bit).
std::map<uint32_t, TLoggedTiming> TimingOfCandumpLog(const std::string& text) {
  static const std::regex line(R"(^\((\d+)\.(\d{6})\) \S+ ([0-9A-F]{3}|[0-9A-F]{8})#)");
  std::map<uint32_t, std::vector<int64_t>> moments;
  std::istringstream in(text);
  std::smatch m;
  for (std::string l; std::getline(in, l);) {
    if (!std::regex_search(l, m, line)) continue;
    const uint32_t id = static_cast<uint32_t>(std::stoul(m[3], nullptr, 16)) | (m[3].length() == 8 ? 0x80000000u : 0u);
    moments[id].push_back(std::stoll(m[1]) * 1000000 + std::stoll(m[2]));
  }
  std::map<uint32_t, TLoggedTiming> timing;
  for (const auto& [id, at] : moments) {
    std::vector<uint32_t> gaps;
    for (std::size_t i = 1; i < at.size(); ++i) gaps.push_back(static_cast<uint32_t>((at[i] - at[i - 1] + 500) / 1000));
    if (gaps.empty()) continue;
    std::sort(gaps.begin(), gaps.end());
    TLoggedTiming& t = timing[id];
    t.Gaps = gaps.size();
    t.MedianMs = (gaps[(gaps.size() - 1) / 2] + gaps[gaps.size() / 2] + 1) / 2;
    const uint32_t tolerance = std::max<uint32_t>(1, t.MedianMs / 5);
    const auto near = std::count_if(gaps.begin(), gaps.end(), [&](uint32_t g) {
      return g + tolerance >= t.MedianMs && g <= t.MedianMs + tolerance;
    });
    t.Periodic = static_cast<std::size_t>(near) * 10 >= gaps.size() * 8;
  }
  return timing;
}

}  // namespace

// The program's own candump log of the living demonstration template comes
// back as a template with the same frames, periods and rules (a CRC's data
// identifier may be another of the 256 that give the same checksums), and
// that template puts the same bytes on the wire, frame for frame.
//
// A frame of period P goes out every P + 1 ms counted from its last send,
// so each wake-up that a busy machine delays lengthens a gap (a 1000 ms
// frame has two or three in the run, and a loaded machine has shown a
// median gap of 40 ms for a 10 ms frame).  The periods and switches are therefore
// judged against the log itself, which they must match to the millisecond,
// and the log against the template only where a slow machine cannot move
// it: not faster than the period, and not late by whole periods.
TEST_F(TemplateFrom, TheProgramsOwnCandumpLogOfLivingFramesComesBackAsTheSameTemplate) {
  const fs::path demo = fs::path(kProgram).parent_path() / "TEMPLATES" / "3.ini";
  const std::string original = ReadBytes(demo);
  ASSERT_FALSE(original.empty()) << demo;
  WriteBytes(TemplateFile(), original);
  StartEmulator();
  TChild run(Options(Args({"--seconds", "3", "--can-log", "--log-format", "candump"})));
  ASSERT_EQ(run.Wait(kEnd), 0) << run.Stderr();
  const std::vector<TRecordedFrame> firstWire = emulator->Frames();
  const std::vector<fs::path> logs = LogFilesIn(Logs());
  ASSERT_EQ(logs.size(), 1u);
  const std::map<uint32_t, TLoggedTiming> logged = TimingOfCandumpLog(ReadBytes(logs[0]));

  TChild made = Run({"--template-from", logs[0].string()});
  ASSERT_EQ(made.Wait(kEnd), 0) << made.Stderr();
  const auto want = FramesOfTemplate(original);
  const auto got = FramesOfTemplate(made.Stdout());
  ASSERT_EQ(got.size(), want.size()) << made.Stdout();
  for (const auto& [id, frame] : want) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(got.count(id)) << made.Stdout();
    const TFrameOfTemplate& back = got.at(id);
    const uint32_t canId = static_cast<uint32_t>(std::stoul(id, nullptr, 16));
    ASSERT_TRUE(logged.count(canId)) << "no gaps of " << id << " in the log";
    const TLoggedTiming& log = logged.at(canId);
    const long period = std::stol(frame.Head.substr(2, 4), nullptr, 16);
    const long periodBack = std::stol(back.Head.substr(2, 4), nullptr, 16);
    EXPECT_EQ(back.Head.substr(6), frame.Head.substr(6));
    EXPECT_EQ(periodBack, static_cast<long>(log.MedianMs) - 1) << back.Head << ": " << log.Gaps << " gaps";
    EXPECT_EQ(back.Head.substr(0, 2), log.Periodic ? "1 " : "0 ") << back.Head;
    // The log stamps a frame when its echo is in, after the frames due
    // before it in the same pass: a median of few gaps moves with those
    // waits, one of many does not.
    EXPECT_GE(static_cast<long>(log.MedianMs), log.Gaps >= 10 ? period : period / 2)
        << "frames went out faster than their period";
    EXPECT_LE(static_cast<long>(log.MedianMs), 2 * (period + 1) + 100) << "the log's times are not the run's";
    EXPECT_EQ(back.Counter, frame.Counter);
    EXPECT_EQ(back.Checksum, frame.Checksum);
  }

  // The frames a very busy machine's scattered gaps left switched off go
  // on, as an operator would switch them: their rules must still give the
  // same bytes.  The run goes on until every frame has carried as many
  // different bytes as in the first one.
  std::vector<std::string> lines = SplitLines(made.Stdout());
  for (std::size_t i = 8; i < lines.size(); ++i)
    if (lines[i].rfind("0 ", 0) == 0) lines[i][0] = '1';
  WriteBytes(TemplateFile(), JoinLines(lines));
  std::map<uint32_t, std::vector<std::vector<uint8_t>>> first;
  for (const auto& [id, frame] : want) {
    const uint32_t canId = static_cast<uint32_t>(std::stoul(id, nullptr, 16));
    first[canId] = DistinctData(WireOf(firstWire, canId));
    ASSERT_FALSE(first[canId].empty()) << id;
  }
  StartCase();
  TChild again(Options(Args({})));
  const bool caughtUp = WaitUntilFrames([&](const std::vector<TRecordedFrame>& frames) {
    for (const auto& [canId, data] : first)
      if (DistinctData(WireOf(frames, canId)).size() < data.size()) return false;
    return true;
  });
  again.Signal(SIGTERM);
  ASSERT_EQ(again.Wait(kEnd), 0) << again.Stderr();
  ASSERT_TRUE(caughtUp) << "the second run never came as far as the first";
  for (const auto& [canId, data] : first) {
    SCOPED_TRACE(testing::Message() << std::hex << canId);
    const std::vector<std::vector<uint8_t>> second = DistinctData(WireOf(emulator->Frames(), canId));
    ASSERT_GE(second.size(), data.size());
    for (std::size_t i = 0; i < data.size(); ++i) ASSERT_EQ(second[i], data[i]) << "frame " << i;
  }
}

namespace {

// CAN FD recordings in both formats, written here as candump -L and
// python-can write them: 1A0h with BRS and 12 bytes every 10 ms, 29-bit
// 12345678h without BRS and 64 bytes every 20 ms, and one CAN XL frame.
std::string FdRecording(bool asc) {
  std::string text = asc ? kAscHeader : "";
  std::string twelve, wide;
  for (int i = 0; i < 12; ++i) twelve += "A" + std::to_string(i % 10);
  for (int i = 0; i < 64; ++i) {
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02X", i);
    wide += pair;
  }
  const auto spaced = [](const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) out += " " + hex.substr(i, 2);
    return out;
  };
  for (int n = 0; n < 10; ++n) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, asc ? "%4d.%06d" : "(%d.%06d)", asc ? 0 : 1700000000, n * 10000);
    if (asc) {
      text += std::string(stamp) + " CANFD   1 Rx        1A0                                   1 0 9 12" + spaced(twelve) +
              "        0    0     3000        0        0        0        0        0\n";
    } else {
      text += std::string(stamp) + " can0 1A0##" + (n % 2 ? "1" : "3") + twelve + "\n";
    }
    if (n % 2 == 0) {
      text += asc ? std::string(stamp) + " CANFD   1 Rx   12345678x                                  0 0 f 64" + spaced(wide) +
                        "        0    0     1000        0        0        0        0        0\n"
                  : std::string(stamp) + " can0 12345678##0" + wide + "\n";
    }
  }
  text += asc ? "   0.095000 CANXL   1 Rx   XLFF   984438   4656      432  msgCanXlTest1 e0 0\n"
              : "(1700000000.095000) can0 123###80000000001:00000000#AABB\n";
  return text + (asc ? "End TriggerBlock\n" : "");
}

TEST_F(TemplateFrom, ACanFdRecordingGivesFdLinesWithTheirLengthsAndBitRateSwitch) {
  std::string wideBytes;
  for (int i = 0; i < 64; ++i) {
    char pair[4];
    std::snprintf(pair, sizeof pair, " %02X", i);
    wideBytes += pair;
  }
  for (const bool asc : {false, true}) {
    SCOPED_TRACE(asc ? "ASC" : "candump");
    const fs::path file = dir.Path() / (asc ? "drive.asc" : "drive.log");
    WriteBytes(file, FdRecording(asc));
    TChild made = Run({"--template-from", file.string()});
    ASSERT_EQ(made.Wait(kEnd), 0) << made.Stderr();
    const std::vector<std::string> lines = SplitLines(made.Stdout());
    ASSERT_EQ(lines.size(), 10u) << made.Stdout();
    EXPECT_EQ(lines[0], std::string("From ") + (asc ? "drive.asc (channel 1)" : "drive.log (can0)") +
                            ", 2 identifiers, bit rate not recorded: 500000 assumed; left out: 1 CAN XL frame");
    EXPECT_EQ(lines[8], "1 0009 FD+BRS 000001A0 A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 A0 A1  from 10 frames 10 ms apart");
    EXPECT_EQ(lines[9], "1 0013 FD 92345678" + wideBytes + "  from 5 frames 20 ms apart");
    EXPECT_TRUE(Contains(made.Stderr(), ": 2 frames from 15 CAN frames of ")) << made.Stderr();
    EXPECT_TRUE(Contains(made.Stderr(), "note: left out: 1 CAN XL frame\n")) << made.Stderr();
  }
}

TEST_F(TemplateFrom, AMalformedCanFdLineRefusesTheRecordingWithItsFileAndLine) {
  const struct {
    const char* name;
    std::string text;
    std::string message;
  } cases[] = {
      {"fd.log", "(1700000000.000000) can0 1A0##1112233\n(1700000000.010000) can0 1A0##1112233445566778899\n",
       ", line 2: the data \"112233445566778899\": 9 bytes are no length a CAN FD frame can have"},
      {"flags.log", "(1700000000.000000) can0 1A0##\n", ", line 1: the CAN FD frame's \"##\" is not followed by"},
      {"fd.asc", kAscHeader + "   0.000000 CANFD   1 Rx 1A0 1 0 9 12 01 02 03\n",
       ", line 7: \"0.000000 CANFD   1 Rx 1A0 1 0 9 12 01 02 03\" is not a CANFD line of an ASC file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir.Path() / c.name;
    WriteBytes(file, c.text);
    TChild made = Run({"--template-from", file.string()});
    EXPECT_EQ(made.Wait(kEnd), 2);
    EXPECT_TRUE(Contains(made.Stderr(), "Recording " + file.string() + c.message)) << made.Stderr();
    EXPECT_EQ(made.Stdout(), "");
  }
}

}  // namespace
