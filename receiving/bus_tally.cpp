#include "bus_tally.h"

#include "bus_load.h"

namespace {

// The rates are taken over at least this long once there is that much.
constexpr double kSpanSeconds = 1.0;

}  // namespace

double FrameBitsOnBus(const TBusFrame& frame, uint32_t bitRate, uint32_t dataBitRate) {
  if (frame.Marks & kBusError) return 0;
  const TCanFrame& f = frame.Frame;
  // A remote frame carries no data; its length code asks for data and
  // changes only a stuff bit or so, so it counts as a frame of no data.
  const uint8_t length = (frame.Marks & kBusRemote) ? 0 : f.Length;
  if (!f.Fd) return ExactFrameBits(f.CanId, f.Data, length);
  return BitsAtNominalRate(FdFrameBits(f.CanId, f.Data, length, f.Brs), bitRate, dataBitRate);
}

void TBusTally::SetBitRates(uint32_t bitRate, uint32_t dataBitRate) {
  bitRate_ = bitRate;
  dataBitRate_ = dataBitRate;
}

void TBusTally::Add(const TBusFrame& frame) {
  if (frame.Marks & kBusError) {
    ++counts_.ErrorFrames;
    return;
  }
  ++(frame.Direction == TBusDirection::Tx ? counts_.Sent : counts_.Received);
  counts_.Bits += FrameBitsOnBus(frame, bitRate_, dataBitRate_);
}

void TBusTally::Sample(double seconds) {
  looks_.push_back({seconds, counts_});
  // Keeps one look at least a span old, and none older than it needs.
  while (looks_.size() > 2 && seconds - looks_[1].Seconds >= kSpanSeconds) looks_.pop_front();
}

bool TBusTally::Span(const TLook*& from, const TLook*& to) const {
  if (looks_.size() < 2) return false;
  from = &looks_.front();
  to = &looks_.back();
  return to->Seconds > from->Seconds;
}

std::optional<double> TBusTally::ReceivedPerSecond() const {
  const TLook *from, *to;
  if (!Span(from, to)) return std::nullopt;
  return static_cast<double>(to->Counts.Received - from->Counts.Received) / (to->Seconds - from->Seconds);
}

std::optional<double> TBusTally::SentPerSecond() const {
  const TLook *from, *to;
  if (!Span(from, to)) return std::nullopt;
  return static_cast<double>(to->Counts.Sent - from->Counts.Sent) / (to->Seconds - from->Seconds);
}

std::optional<double> TBusTally::LoadPercent() const {
  const TLook *from, *to;
  if (bitRate_ == 0 || !Span(from, to)) return std::nullopt;
  return 100.0 * (to->Counts.Bits - from->Counts.Bits) / (to->Seconds - from->Seconds) / bitRate_;
}

void TBusTally::Clear() {
  counts_ = {};
  looks_.clear();
}
