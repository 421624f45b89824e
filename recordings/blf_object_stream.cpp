#include "blf_object_stream.h"

#include <algorithm>

#include "blf_object_header.h"
#include "number_text.h"

namespace {

// The largest object a reader passes over: real ones (an Ethernet frame,
// a text of the recorder) stay far below it.
constexpr uint32_t kLargestObject = 16 * 1024 * 1024;
// Padding after an object: its size % 4 bytes as Vector's tools write it;
// up to 4 are passed over for writers that round otherwise.
constexpr std::size_t kMostPadding = 4;

}  // namespace

std::string BlfPlaceText(uint64_t object, const TBlfPiece& piece, uint64_t offset) {
  if (piece.Container == 0) return "object " + std::to_string(object) + " at byte " + std::to_string(piece.At + offset);
  return "object " + std::to_string(object) + " at byte " + std::to_string(offset) + " of what container " +
         std::to_string(piece.Container) + " (at byte " + std::to_string(piece.At) + ") carries";
}

TBlfObjectStream::TBlfObjectStream(TTake take, TPassed passed) : take_(std::move(take)), passed_(std::move(passed)) {}

void TBlfObjectStream::Enter(const TBlfPiece& piece) {
  carriedPlace_ = PlaceOf(0);
  carried_ = buffer_.size();
  place_ = {piece, 0};
}

TBlfObjectStream::TPlace TBlfObjectStream::PlaceOf(std::size_t at) const {
  TPlace p = at < carried_ ? carriedPlace_ : place_;
  p.Offset += at < carried_ ? at : at - carried_;
  return p;
}

void TBlfObjectStream::Consume(std::size_t bytes) {
  const std::size_t fromCarried = std::min(bytes, carried_);
  carried_ -= fromCarried;
  carriedPlace_.Offset += fromCarried;
  place_.Offset += bytes - fromCarried;
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(bytes));
}

std::string TBlfObjectStream::Fault(const std::string& what) const {
  return BlfPlaceText(objects_, objectPlace_.Piece, objectPlace_.Offset) + ": " + what;
}

std::string TBlfObjectStream::Feed(const uint8_t* bytes, std::size_t size) {
  if (state_ == TState::Pass) {
    const std::size_t passed = static_cast<std::size_t>(std::min<uint64_t>(passing_, size));
    passing_ -= passed;
    place_.Offset += passed;
    bytes += passed;
    size -= passed;
    if (passing_ == 0) state_ = TState::Seek;
  }
  buffer_.insert(buffer_.end(), bytes, bytes + size);
  return Run();
}

std::string TBlfObjectStream::Run() {
  std::size_t at = 0;
  std::string fault;
  for (bool moved = true; moved && fault.empty();) {
    const std::size_t before = at;
    const TState state = state_;
    switch (state_) {
      case TState::Seek: fault = Seek(at); break;
      case TState::Header: fault = Header(at); break;
      case TState::Collect: fault = Collect(at); break;
      case TState::Pass: Pass(at); break;
    }
    moved = at != before || state != state_;
  }
  Consume(at);
  return fault;
}

std::string TBlfObjectStream::Seek(std::size_t& at) {
  while (buffer_.size() - at >= 4) {
    if (IsBlfObjectStart(&buffer_[at])) {
      objectPlace_ = PlaceOf(at);
      ++objects_;
      state_ = TState::Header;
      return "";
    }
    if (padding_ == 0) {
      const TPlace p = PlaceOf(at);
      return BlfPlaceText(objects_ + 1, p.Piece, p.Offset) + ": no object begins here (no LOBJ)";
    }
    --padding_;
    ++at;
  }
  return "";
}

std::string TBlfObjectStream::Header(std::size_t at) {
  if (buffer_.size() - at < kBlfBaseHeaderSize) return "";
  TBlfBaseHeader header;
  ReadBlfBaseHeader(&buffer_[at], header);
  objectSize_ = header.ObjectSize;
  objectType_ = header.ObjectType;
  if (objectSize_ < kBlfBaseHeaderSize)
    return Fault("its size " + std::to_string(objectSize_) + " is less than the 16 bytes of its own header");
  if (objectType_ == kBlfLogContainer && objectPlace_.Piece.Container != 0)
    return Fault("a container inside a container");
  if (objectSize_ > kLargestObject)
    return Fault("its size " + std::to_string(objectSize_) + " is more than any object of a recording (" +
                 std::to_string(kLargestObject) + " bytes)");
  if (IsBlfFrameType(objectType_)) {
    if (objectSize_ > kBlfLargestFrameObject)
      return Fault("a CAN frame of type " + std::to_string(objectType_) + " of " + std::to_string(objectSize_) +
                   " bytes, more than any frame's object (" + std::to_string(kBlfLargestFrameObject) + ")");
    state_ = TState::Collect;
    return "";
  }
  passed_(objectType_);
  passing_ = objectSize_;
  state_ = TState::Pass;
  return "";
}

std::string TBlfObjectStream::Collect(std::size_t& at) {
  if (buffer_.size() - at < objectSize_) return "";
  const uint8_t* object = &buffer_[at];
  TBlfBaseHeader header;
  ReadBlfBaseHeader(object, header);
  if (std::string fault = BlfHeaderFault(header); !fault.empty()) return Fault(fault);
  TBlfCanFrame frame;
  if (std::string fault = ReadBlfFrameBody(objectType_, object + header.HeaderSize, objectSize_ - header.HeaderSize, frame);
      !fault.empty())
    return Fault(fault);
  if (std::string refused = take_(frame, BlfObjectNanos(object)); !refused.empty()) return Fault(refused);
  at += objectSize_;
  padding_ = kMostPadding;
  state_ = TState::Seek;
  return "";
}

void TBlfObjectStream::Pass(std::size_t& at) {
  const std::size_t passed = static_cast<std::size_t>(std::min<uint64_t>(passing_, buffer_.size() - at));
  at += passed;
  passing_ -= passed;
  if (passing_ > 0) return;
  padding_ = kMostPadding;
  state_ = TState::Seek;
}

std::string TBlfObjectStream::Finish() {
  switch (state_) {
    case TState::Seek: break;
    case TState::Header:
      return Fault("the file ends within its header, " + CountText(buffer_.size(), "byte", "bytes") + " of it");
    case TState::Collect:
    case TState::Pass:
      return Fault("it is cut short: the file ends before its " + std::to_string(objectSize_) + " bytes do");
  }
  // What follows the last object may be its padding, nothing else.
  const bool padding = buffer_.size() <= kMostPadding + 3 &&
                       std::all_of(buffer_.begin(), buffer_.end(), [](uint8_t b) { return b == 0; });
  if (buffer_.empty() || padding) {
    Consume(buffer_.size());
    padding_ = 0;
    return "";
  }
  const TPlace p = PlaceOf(0);
  return BlfPlaceText(objects_ + 1, p.Piece, p.Offset) + ": the file ends with " + CountText(buffer_.size(), "byte", "bytes") +
         " that are no object";
}
