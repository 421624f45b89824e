#include "reply_plan.h"

TReplyPlanner::TReplyPlanner(const TEmulatorOptions& options) : options_(options), random_(options.Seed) {}

namespace {

// The frames of an slcan adapter's bus are passed on at this interval.
constexpr int64_t kBusBurstNanos = 1'000'000;

}  // namespace

std::vector<TBytes> TReplyPlanner::Answer(const TBytes& command) {
  if (options_.Kind == TAdapterKind::Slcan) {
    TBytes answer = slcan_.Answer(command);
    if (answer.empty()) return {};
    return {std::move(answer)};
  }
  // at() throws on an empty command; outside slcan the assembler's frames have at least two bytes.
  const uint8_t code = command.at(0);
  if (!Answers(code)) return {};
  std::vector<TBytes> pieces;
  // Another code, never the command's own and never 0, which is a fault of its own.
  const uint8_t foreign = code == 0xFF ? 0x01 : static_cast<uint8_t>(code + 1);
  for (int i = 0; i < options_.ForeignRepliesFirst; ++i) pieces.push_back(RandomFrame(foreign));
  if (options_.ZeroCodeReply) pieces.push_back(RandomFrame(0x00));
  pieces.push_back(options_.Babble ? Babbled(command) : command);
  return pieces;
}

// Call once per command: it advances the count even when the code is never echoed. With
// EchoEveryNth at 3, numbers 0, 3 and 6 are answered.
bool TReplyPlanner::Answers(uint8_t code) {
  const uint64_t number = commands_++;
  if (options_.Silent || options_.NeverEcho.count(code) != 0) return false;
  return options_.EchoEveryNth <= 1 || number % static_cast<uint64_t>(options_.EchoEveryNth) == 0;
}

TBytes TReplyPlanner::RandomFrame(uint8_t code) {
  TBytes frame{code, 0};
  const TBytes body = RandomBytes(0, 8);
  // The length byte matches the random body, so the frame stays well formed.
  frame[1] = static_cast<uint8_t>(body.size());
  frame.insert(frame.end(), body.begin(), body.end());
  return frame;
}

// One echo in four gets random bytes somewhere inside, one in eight is
// replaced by random bytes of its length.
TBytes TReplyPlanner::Babbled(TBytes echo) {
  // Of eight equally likely values, 0 replaces the echo, 1 and 2 insert noise, and 3 to 7 leave it
  // intact.
  const int dice = Random(0, 7);
  if (dice == 0) return RandomBytes(static_cast<int>(echo.size()), static_cast<int>(echo.size()));
  if (dice <= 2) {
    const TBytes noise = RandomBytes(1, 4);
    echo.insert(echo.begin() + Random(0, static_cast<int>(echo.size())), noise.begin(), noise.end());
  }
  return echo;
}

TBytes TReplyPlanner::BabbleBurst() { return RandomBytes(1, 8); }

int64_t TReplyPlanner::BabbleGapNanos() {
  // The gap equals the stretch of traffic each burst is asked to cover.
  if (options_.Kind == TAdapterKind::Slcan) return kBusBurstNanos;
  return int64_t{Random(5, 100)} * 1'000'000;
}

bool TReplyPlanner::IsCanFrame(const TBytes& command) const {
  constexpr uint8_t kCanFrameCode = 0x60;
  if (options_.Kind == TAdapterKind::Slcan) return IsSlcanFrameLine(command);
  // The emptiness test must come before the first byte is read.
  return !command.empty() && command[0] == kCanFrameCode;
}

bool TReplyPlanner::IsSetUp(const TBytes& command) const {
  if (IsCanFrame(command)) return false;
  return options_.Kind != TAdapterKind::Slcan || command.empty() || command[0] != 'F';
}

// Equal bounds give an exact length, which Babbled() uses to keep the echo's size.
TBytes TReplyPlanner::RandomBytes(int minCount, int maxCount) {
  TBytes bytes(static_cast<size_t>(Random(minCount, maxCount)));
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(Random(0, 255));
  return bytes;
}

int TReplyPlanner::Random(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
