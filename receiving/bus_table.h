#pragma once
// The bus per identifier: one row for each identifier, kind and direction
// seen, with its last frame, how often it came, its measured period, and
// which bytes changed from the frame before it.  The table has a fixed
// number of rows, so that a bus of random identifiers cannot grow it
// without end: when it is full, the row seen longest ago makes room for
// the new one, and the rows so dropped are counted.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bus_frame.h"

enum class TBusKind : uint8_t { Classic, Fd, FdBrs, Remote, Error };
TBusKind KindOf(const TBusFrame& frame);
// "classic", "FD", "FD+BRS", "remote", "error".
std::string_view BusKindName(TBusKind kind);

struct TBusRow {
  TBusFrame Last;
  TBusKind Kind = TBusKind::Classic;
  uint64_t Count = 0;
  // Between the last two frames, and the least and most between any two
  // in a row; -1 until there are two.  Nanoseconds.
  int64_t PeriodLastNs = -1;
  int64_t PeriodMinNs = -1;
  int64_t PeriodMaxNs = -1;
  // When its first frame came: with the last's, the mean period.
  int64_t FirstNs = 0;
  // Bit i: data byte i differs from the frame before (or one of the two
  // frames has no byte i).  0 for the first frame.
  uint64_t Changed = 0;
  // Grows with every frame the row takes: a view repaints what changed.
  uint64_t Version = 0;
};

class TBusTable {
 public:
  static constexpr std::size_t kDefaultRows = 4096;
  explicit TBusTable(std::size_t rows = kDefaultRows);

  // Takes the frame into its row (made if need be); the row's index,
  // which stays the row's until Clear or until the row is dropped for a
  // new one.
  std::size_t Add(const TBusFrame& frame);

  std::size_t Size() const { return rows_.size(); }
  const TBusRow& Row(std::size_t index) const { return rows_[index].Row; }
  // Rows dropped to make room for new identifiers.
  uint64_t Dropped() const { return dropped_; }
  // Every frame the table took.
  uint64_t Frames() const { return frames_; }
  void Clear();

 private:
  struct TKey {
    uint32_t CanId;
    TBusKind Kind;
    TBusDirection Direction;
    bool operator==(const TKey&) const = default;
  };
  struct TKeyHash {
    std::size_t operator()(const TKey& k) const;
  };
  struct TSlot {
    TBusRow Row;
    TKey Key;
    // The rows from the most recently seen to the longest ago.
    std::size_t Newer, Older;
  };
  static TKey KeyOf(const TBusFrame& frame);
  std::size_t Take(const TKey& key);
  void Unlink(std::size_t index);
  void LinkNewest(std::size_t index);
  static void Update(TBusRow& row, const TBusFrame& frame);

  std::size_t most_;
  std::vector<TSlot> rows_;
  std::unordered_map<TKey, std::size_t, TKeyHash> index_;
  std::size_t newest_, oldest_;
  uint64_t dropped_ = 0;
  uint64_t frames_ = 0;
};
