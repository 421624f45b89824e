// What the CAN log makes of frames, for frame_log_witness.py: reads frames
// from standard input, one a line,
//   MICROSECONDS CANID_HEX KIND DATA_HEX [DIRECTION]
// (KIND: c classic, f FD, with b after it for BRS and e for ESI: fb, fe,
// fbe; bit 31 of CANID marks 29 bits; DATA_HEX "-" for none; DIRECTION tx,
// the default, or rx), and writes them as the run would log them at
// 500000 bit/s with a data phase at 2000000 into FOLDER/frames.candump.log
// (candump), FOLDER/frames.asc and FOLDER/frames.blf, the log beginning at
// 1700000000 s.
//
//     frame_log_probe FOLDER < frames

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

struct TProbeFrame {
  long long Micros = 0;
  TCanFrame Frame;
  TBusDirection Direction = TBusDirection::Tx;
  uint8_t Marks = 0;
};

bool ReadFrame(const std::string& line, TProbeFrame& probe) {
  std::istringstream in(line);
  std::string id, kind, data, direction = "tx";
  if (!(in >> probe.Micros >> id >> kind >> data)) return false;
  in >> direction;
  if (kind != "c" && kind != "f" && kind != "fb" && kind != "fe" && kind != "fbe") return false;
  if (direction != "tx" && direction != "rx") return false;
  TCanFrame& frame = probe.Frame;
  frame.CanId = static_cast<uint32_t>(std::stoul(id, nullptr, 16));
  frame.Fd = kind != "c";
  frame.Brs = kind.find('b') != std::string::npos;
  probe.Marks = kind.find('e') != std::string::npos ? kBusEsi : 0;
  probe.Direction = direction == "rx" ? TBusDirection::Rx : TBusDirection::Tx;
  if (data == "-") data.clear();
  if (data.size() % 2 != 0 || data.size() / 2 > (frame.Fd ? kMaxFdLength : kMaxClassicLength)) return false;
  frame.Length = static_cast<uint8_t>(data.size() / 2);
  for (uint8_t i = 0; i < frame.Length; ++i) frame.Data[i] = static_cast<uint8_t>(std::stoul(data.substr(2 * i, 2), nullptr, 16));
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
  if (argc != 2) {
    std::cerr << "usage: frame_log_probe FOLDER < frames\n";
    return 2;
  }
  TFrameLog logs[3];
  const TLogFormat formats[] = {TLogFormat::Candump, TLogFormat::Asc, TLogFormat::Blf};
  for (int i = 0; i < 3; ++i) logs[i].Begin(formats[i], "can0", At(0));
  std::string line;
  for (int number = 1; std::getline(std::cin, line); ++number) {
    TProbeFrame probe;
    if (!ReadFrame(line, probe)) {
      std::cerr << "line " << number << ": not MICROSECONDS CANID KIND DATA [DIRECTION]: " << line << "\n";
      return 2;
    }
    for (TFrameLog& log : logs) log.Add(probe.Frame, At(probe.Micros), TimingOf(probe.Frame), probe.Direction, probe.Marks);
  }
  const std::string path = std::string(argv[1]) + "/frames.log";
  int err = 0;
  if (!logs[0].WriteTo(path, err) || !logs[1].WriteTo(path, err) || !logs[2].WriteTo(path, err)) {
    std::cerr << path << ": not written: errno " << err << "\n";
    return 1;
  }
  return 0;
}
