#include "bus_table.h"

#include <algorithm>
#include <cstring>

#include "can_id.h"

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Bits 0 to n-1.
uint64_t LowBits(unsigned n) { return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1; }

// Bit i set where byte i of the two frames differs, or only one has it.
// Eight bytes are compared at a time: a reader takes every frame of a
// flooded bus through here.
uint64_t ChangedBytes(const TCanFrame& before, const TCanFrame& now) {
  const unsigned shorter = std::min<unsigned>(std::min(before.Length, now.Length), kMaxFdLength);
  const unsigned longer = std::min<unsigned>(std::max(before.Length, now.Length), kMaxFdLength);
  uint64_t changed = LowBits(longer) & ~LowBits(shorter);
  for (unsigned i = 0; i < shorter; i += 8) {
    uint64_t a = 0;
    uint64_t b = 0;
    std::memcpy(&a, before.Data + i, 8);
    std::memcpy(&b, now.Data + i, 8);
    if (a == b) continue;
    for (unsigned j = i; j < i + 8 && j < shorter; ++j)
      if (before.Data[j] != now.Data[j]) changed |= uint64_t{1} << j;
  }
  return changed;
}

}  // namespace

TBusKind KindOf(const TBusFrame& frame) {
  if (frame.Marks & kBusError) return TBusKind::Error;
  if (frame.Marks & kBusRemote) return TBusKind::Remote;
  if (!frame.Frame.Fd) return TBusKind::Classic;
  return frame.Frame.Brs ? TBusKind::FdBrs : TBusKind::Fd;
}

std::string_view BusKindName(TBusKind kind) {
  switch (kind) {
    case TBusKind::Classic: return "classic";
    case TBusKind::Fd: return "FD";
    case TBusKind::FdBrs: return "FD+BRS";
    case TBusKind::Remote: return "remote";
    case TBusKind::Error: return "error";
  }
  return "classic";
}

std::size_t TBusTable::TKeyHash::operator()(const TKey& k) const {
  return std::hash<uint64_t>()((uint64_t{k.CanId} << 8) ^ (static_cast<uint64_t>(k.Kind) << 1) ^
                               static_cast<uint64_t>(k.Direction));
}

TBusTable::TBusTable(std::size_t rows) : most_(std::max<std::size_t>(rows, 1)) { Clear(); }

void TBusTable::Clear() {
  rows_.clear();
  index_.clear();
  newest_ = oldest_ = kNone;
  dropped_ = frames_ = 0;
}

TBusTable::TKey TBusTable::KeyOf(const TBusFrame& frame) {
  const TBusKind kind = KindOf(frame);
  // An error frame's row is its classes; a data frame's its identifier in
  // the one form whichever way bit 31 was asked for.
  uint32_t id = frame.Frame.CanId;
  if (kind == TBusKind::Error) id = frame.ErrorClass;
  else id = IsExtendedId(id) ? ((id & 0x1FFFFFFFu) | 0x80000000u) : id;
  return TKey{id, kind, frame.Direction};
}

void TBusTable::Unlink(std::size_t i) {
  TSlot& s = rows_[i];
  if (s.Newer != kNone) rows_[s.Newer].Older = s.Older;
  else newest_ = s.Older;
  if (s.Older != kNone) rows_[s.Older].Newer = s.Newer;
  else oldest_ = s.Newer;
}

void TBusTable::LinkNewest(std::size_t i) {
  TSlot& s = rows_[i];
  s.Newer = kNone;
  s.Older = newest_;
  if (newest_ != kNone) rows_[newest_].Newer = i;
  newest_ = i;
  if (oldest_ == kNone) oldest_ = i;
}

std::size_t TBusTable::Take(const TKey& key) {
  if (const auto found = index_.find(key); found != index_.end()) {
    Unlink(found->second);
    LinkNewest(found->second);
    return found->second;
  }
  std::size_t i;
  if (rows_.size() < most_) {
    i = rows_.size();
    rows_.push_back(TSlot{});
  } else {
    i = oldest_;
    Unlink(i);
    index_.erase(rows_[i].Key);
    ++dropped_;
  }
  // A fresh row keeps growing the version of the index it reuses, so a
  // view never takes the new row for the old one unchanged.
  const uint64_t version = rows_[i].Row.Version;
  rows_[i].Row = TBusRow{};
  rows_[i].Row.Version = version;
  rows_[i].Key = key;
  index_.emplace(key, i);
  LinkNewest(i);
  return i;
}

void TBusTable::Update(TBusRow& row, const TBusFrame& frame) {
  if (row.Count != 0) {
    row.Changed = ChangedBytes(row.Last.Frame, frame.Frame);
    const int64_t gap = frame.WallNs - row.Last.WallNs;
    // A wall clock set back gives no period rather than a negative one.
    if (gap >= 0) {
      row.PeriodLastNs = gap;
      row.PeriodMinNs = row.PeriodMinNs < 0 ? gap : std::min(row.PeriodMinNs, gap);
      row.PeriodMaxNs = std::max(row.PeriodMaxNs, gap);
    }
  } else {
    row.FirstNs = frame.WallNs;
  }
  row.Last = frame;
  row.Kind = KindOf(frame);
  ++row.Count;
  ++row.Version;
}

std::size_t TBusTable::Add(const TBusFrame& frame) {
  const std::size_t i = Take(KeyOf(frame));
  Update(rows_[i].Row, frame);
  ++frames_;
  return i;
}
