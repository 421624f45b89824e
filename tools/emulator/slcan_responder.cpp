#include "slcan_responder.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "monotonic_clock.h"
#include "slcan_protocol.h"

namespace {

const TBytes kDone{static_cast<uint8_t>(kSlcanCr)};
const TBytes kBel{static_cast<uint8_t>(kSlcanBel)};

TBytes Text(std::string_view text) {
  TBytes bytes(text.begin(), text.end());
  bytes.push_back(static_cast<uint8_t>(kSlcanCr));
  return bytes;
}

std::string_view Content(const TBytes& line) {
  std::string_view text(reinterpret_cast<const char*>(line.data()), line.size());
  if (!text.empty() && text.back() == kSlcanCr) text.remove_suffix(1);
  return text;
}

constexpr int64_t kNsPerMs = 1'000'000;
constexpr int kStampModulus = 60000;
constexpr uint8_t kOverrunFlag = 0x08;

}  // namespace

std::string SlcanBusLine(const TSlcanFrame& frame) {
  std::string line = SlcanFrameCommand(frame.Extended ? frame.Id | 0x80000000u : frame.Id, frame.Data.data(),
                                       frame.Remote ? 0 : frame.Length);
  line.pop_back();  // the CR
  if (frame.Remote) {
    line[0] = frame.Extended ? 'R' : 'r';
    line.back() = static_cast<char>('0' + frame.Length);
  }
  if (frame.Stamp) {
    char stamp[8];
    std::snprintf(stamp, sizeof stamp, "%04X", *frame.Stamp);
    line += stamp;
  }
  return line + kSlcanCr;
}

TSlcanResponder::TSlcanResponder(const TEmulatorOptions& options)
    : options_(options), nodes_(options), stamps_(options.TimeStamps), clockZero_(MonotonicNanos()) {}

bool IsSlcanFrameLine(const TBytes& line) {
  if (line.empty()) return false;
  const char letter = static_cast<char>(line[0]);
  return letter == 't' || letter == 'T' || letter == 'r' || letter == 'R';
}

TBytes TSlcanResponder::Answer(const TBytes& line) {
  if (options_.Silent) return {};
  const std::string_view content = Content(line);
  const char letter = content.empty() ? '\0' : content[0];
  // An adapter that answers no frame answers no other command either, but
  // every firmware tells its version.
  if (options_.Replies == TSlcanStyle::None && letter != 'V') {
    Reply(letter, line);
    return {};
  }
  if (letter != '\0' && options_.BelTo.count(letter) != 0) return kBel;
  return Reply(letter, line);
}

TBytes TSlcanResponder::Reply(char letter, const TBytes& line) {
  const std::string_view content = Content(line);
  switch (letter) {
    case '\0': return kDone;
    case 'V': return Text("V1013");
    case 'v': return Text("vPELLARIN-EMU");
    case 'N': return Text("NEMU1");
    case 'F': return StatusReply();
    case 'C':
      if (!open_) return kBel;
      open_ = false;
      queue_.clear();
      return kDone;
    case 'O':
    case 'L':
      if (open_) return kBel;
      open_ = true;
      nodes_.Start(MonotonicNanos(), bitRate_);
      return kDone;
    case 'S': {
      const std::optional<uint32_t> rate = content.size() == 2 ? SlcanRateOf(content[1]) : std::nullopt;
      if (open_ || !rate) return kBel;
      bitRate_ = *rate;
      return kDone;
    }
    case 'Z':
      if (open_ || (content != "Z0" && content != "Z1")) return kBel;
      stamps_ = content == "Z1";
      return kDone;
    case 'M':
    case 'm':
      return open_ ? kBel : kDone;
    case 't':
    case 'T':
    case 'r':
    case 'R':
      return FrameReply(line);
    default: return kBel;
  }
}

TBytes TSlcanResponder::FrameReply(const TBytes& line) {
  const std::string_view content = Content(line);
  if (!open_ || !ParseSlcanFrame(content)) return kBel;
  ++frames_;
  if (options_.BelEveryNth > 0 && frames_ % static_cast<uint64_t>(options_.BelEveryNth) == 0) return kBel;
  if (options_.Replies == TSlcanStyle::Done) return kDone;
  const bool extended = content[0] == 'T' || content[0] == 'R';
  return Text(extended ? "Z" : "z");
}

TBytes TSlcanResponder::StatusReply() {
  // Only an open channel tells its flags; asking clears them.
  if (!open_) return kBel;
  char text[8];
  std::snprintf(text, sizeof text, "F%02X", static_cast<unsigned>(options_.StatusFlags | (overrun_ ? kOverrunFlag : 0)));
  overrun_ = false;
  return Text(text);
}

uint16_t TSlcanResponder::StampOf(int64_t nanos) const {
  const int64_t ms = options_.StampStartMs + (nanos - clockZero_) / kNsPerMs;
  return static_cast<uint16_t>(((ms % kStampModulus) + kStampModulus) % kStampModulus);
}

TBytes TSlcanResponder::BusTraffic(int64_t now, std::size_t mostBytes, std::mt19937& random,
                                   std::vector<TBusFrameSent>& sent) {
  if (!open_) return {};
  taken_.clear();
  nodes_.Take(now, random, taken_);
  for (TBusFrameSent& frame : taken_) {
    if (queue_.size() == kQueueFrames) {
      overrun_ = true;
      continue;
    }
    if (stamps_) frame.Frame.Stamp = StampOf(frame.Nanos);
    queue_.push_back(frame);
  }
  std::string lines;
  while (!queue_.empty() && mostBytes != 0) {
    const std::string line = SlcanBusLine(queue_.front().Frame);
    if (!lines.empty() && lines.size() + line.size() > mostBytes) break;
    lines += line;
    sent.push_back(queue_.front());
    queue_.pop_front();
  }
  return TBytes(lines.begin(), lines.end());
}
