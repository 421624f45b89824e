// What the CAN log makes of frames, for frame_log_witness.py: reads frames
// from standard input, one a line,
//   MICROSECONDS CANID_HEX KIND DATA_HEX [MARKS]
// (KIND: c classic, f FD, with b after it for BRS and e for ESI: fb, fe,
// fbe (b alone: fb), r a remote request for as many bytes as DATA_HEX has;
// bit 31 of CANID marks 29 bits; DATA_HEX "-" for none; MARKS: rx or R for
// a frame received, else it is the run's own, E for an FD frame's ESI),
// and writes them as the run would log them at 500000 bit/s with a data
// phase at 2000000 into FOLDER/frames.candump.log (candump),
// FOLDER/frames.asc and FOLDER/frames.blf, the log beginning at
// 1700000000 s.  With --marked, as a run that receives logs them: every
// candump line marked R or T.
//
//     frame_log_probe [--marked] FOLDER < frames

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "bus_load.h"
#include "frame_log.h"

namespace {

constexpr uint32_t kBitRate = 500000;
constexpr uint32_t kDataBitRate = 2000000;
constexpr time_t kStart = 1700000000;

TLogMoment At(long long micros) {
  TLogMoment m;
  m.Wall = {kStart + micros / 1000000, static_cast<long>(micros % 1000000) * 1000};
  m.Mono = {100 + micros / 1000000, static_cast<long>(micros % 1000000) * 1000};
  return m;
}

bool ReadFrame(const std::string& line, long long& micros, TBusFrame& seen) {
  std::istringstream in(line);
  std::string id, kind, data, marks;
  if (!(in >> micros >> id >> kind >> data)) return false;
  in >> marks;
  if (kind == "b") kind = "fb";
  if (kind != "c" && kind != "r" && kind != "f" && kind != "fb" && kind != "fe" && kind != "fbe") return false;
  seen.Direction = marks == "rx" || marks.find('R') != std::string::npos ? TBusDirection::Rx : TBusDirection::Tx;
  if (marks.find('E') != std::string::npos || kind.find('e') != std::string::npos) seen.Marks |= kBusEsi;
  if (kind == "r") seen.Marks |= kBusRemote;
  TCanFrame& frame = seen.Frame;
  frame.CanId = static_cast<uint32_t>(std::stoul(id, nullptr, 16));
  frame.Fd = kind[0] == 'f';
  frame.Brs = kind.find('b') != std::string::npos;
  if (data == "-") data.clear();
  if (data.size() % 2 != 0 || data.size() / 2 > (frame.Fd ? kMaxFdLength : kMaxClassicLength)) return false;
  frame.Length = static_cast<uint8_t>(data.size() / 2);
  for (uint8_t i = 0; i < frame.Length; ++i) frame.Data[i] = static_cast<uint8_t>(std::stoul(data.substr(2 * i, 2), nullptr, 16));
  if (seen.Marks & kBusRemote) std::fill(frame.Data, frame.Data + frame.Length, 0);
  return true;
}

TFrameTiming TimingOf(const TCanFrame& frame) {
  if (!frame.Fd) {
    const uint32_t bits = ExactFrameBits(frame.CanId, frame.Data, frame.Length);
    return {bits, bits * (1000000000 / kBitRate)};
  }
  const TFdFrameBits bits = FdFrameBits(frame.CanId, frame.Data, frame.Length, frame.Brs);
  return {bits.Nominal + bits.Data,
          static_cast<uint32_t>(std::lround(BitsAtNominalRate(bits, kBitRate, kDataBitRate) * 1e9 / kBitRate))};
}

}  // namespace

int main(int argc, char** argv) {
  const bool marked = argc == 3 && std::string(argv[1]) == "--marked";
  if (argc != 2 && !marked) {
    std::cerr << "usage: frame_log_probe [--marked] FOLDER < frames\n";
    return 2;
  }
  TFrameLog logs[3];
  const TLogFormat formats[] = {TLogFormat::Candump, TLogFormat::Asc, TLogFormat::Blf};
  for (int i = 0; i < 3; ++i) logs[i].Begin(formats[i], "can0", At(0));
  logs[0].MarkDirections(marked);
  std::string line;
  for (int number = 1; std::getline(std::cin, line); ++number) {
    long long micros = 0;
    TBusFrame seen;
    if (!ReadFrame(line, micros, seen)) {
      std::cerr << "line " << number << ": not MICROSECONDS CANID KIND DATA [MARKS]: " << line << "\n";
      return 2;
    }
    for (TFrameLog& log : logs) log.Add(seen, At(micros), TimingOf(seen.Frame));
  }
  const std::string path = std::string(argv[argc - 1]) + "/frames.log";
  int err = 0;
  if (!logs[0].WriteTo(path, err) || !logs[1].WriteTo(path, err) || !logs[2].WriteTo(path, err)) {
    std::cerr << path << ": not written: errno " << err << "\n";
    return 1;
  }
  return 0;
}
