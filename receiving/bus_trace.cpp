#include "bus_trace.h"

#include <algorithm>

TBusTrace::TBusTrace(std::size_t frames) : capacity_(std::max<std::size_t>(frames, 1)) {}

void TBusTrace::Add(const TBusFrame& frame) {
  if (!startNs_) startNs_ = frame.WallNs;
  // Frame n lies at n % capacity, which is the next free place while the
  // ring fills and then the place of the oldest frame.
  if (frames_.size() < capacity_)
    frames_.push_back(frame);
  else
    frames_[static_cast<std::size_t>(end_ % capacity_)] = frame;
  ++end_;
}

void TBusTrace::Clear() {
  frames_.clear();
  end_ = 0;
  startNs_.reset();
}
