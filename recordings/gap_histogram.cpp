#include "gap_histogram.h"

#include <algorithm>

void TGapHistogram::Add(int64_t gapMicros) {
  // Out of order by a little (two recorders merged): no gap at all.
  // Rounded to the millisecond without adding to the gap: the longest one
  // there is counts too.
  const int64_t ms = gapMicros <= 0 ? 0 : gapMicros / 1000 + (gapMicros % 1000 >= 500);
  const uint32_t key = static_cast<uint32_t>(std::min<int64_t>(ms, kLongest)) / width_;
  ++count_;
  if (last_ < buckets_.size() && buckets_[last_].Key == key) {
    ++buckets_[last_].Count;
    return;
  }
  const auto at = std::lower_bound(buckets_.begin(), buckets_.end(), key,
                                   [](const TBucket& b, uint32_t k) { return b.Key < k; });
  if (at != buckets_.end() && at->Key == key) {
    ++at->Count;
    last_ = static_cast<std::size_t>(at - buckets_.begin());
    return;
  }
  last_ = static_cast<std::size_t>(buckets_.insert(at, {key, 1}) - buckets_.begin());
  if (buckets_.size() > kMaxBuckets) Coarsen();
}

void TGapHistogram::Coarsen() {
  width_ *= 2;
  std::vector<TBucket> merged;
  for (const TBucket& b : buckets_) {
    if (!merged.empty() && merged.back().Key == b.Key / 2)
      merged.back().Count += b.Count;
    else
      merged.push_back({b.Key / 2, b.Count});
  }
  buckets_ = std::move(merged);
  last_ = buckets_.size();
}

uint32_t TGapHistogram::ValueAtRank(uint64_t rank) const {
  uint64_t below = 0;
  for (const TBucket& b : buckets_) {
    below += b.Count;
    if (rank < below) return ValueOf(b);
  }
  return 0;
}

uint32_t TGapHistogram::MedianMs() const {
  if (count_ == 0) return 0;
  const uint32_t low = ValueAtRank((count_ - 1) / 2);
  const uint32_t high = ValueAtRank(count_ / 2);
  return (low + high + 1) / 2;
}

uint64_t TGapHistogram::CountNear(uint32_t ms, uint32_t tolerance) const {
  uint64_t near = 0;
  for (const TBucket& b : buckets_) {
    const uint32_t value = ValueOf(b);
    if (value + tolerance >= ms && value <= ms + tolerance) near += b.Count;
  }
  return near;
}
