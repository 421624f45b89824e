#pragma once
// The bus view's table as a Qt model: one row for each identifier, kind
// and direction of the bus table (bus_table.h), in the table's own order,
// each row of a message of the databases with its signals decoded as
// child rows.  It follows the table only when told (Refresh, at the view's
// status tick), in one batch of changes however many frames came, so that
// a full bus costs the window a handful of signals a tick, never one a
// frame.  TBusTableOrder above it filters and sorts.

#include <QAbstractItemModel>
#include <QSortFilterProxyModel>
#include <cstdint>
#include <vector>

#include "bus_table.h"
#include "bus_view_filter.h"
#include "frame_decode.h"

class TBusTableModel : public QAbstractItemModel {
 public:
  enum Column { kId, kDirection, kMessage, kKind, kLength, kData, kCount, kPeriod, kMin, kMax, kAgo, kColumns };
  // Beside the display texts: the changed bytes of a row's data (a
  // qulonglong, bit i for byte i), and what the rows sort by.
  static constexpr int kChangedRole = Qt::UserRole + 1;
  static constexpr int kSortRole = Qt::UserRole + 2;

  TBusTableModel(const TBusTable& table, const TMessageIndex& index, QObject* parent);

  // Takes in what changed in the table since the last call; nowNs is the
  // wall clock the ages are counted to.
  void Refresh(int64_t nowNs);
  // The table was cleared, or the databases changed under the rows.
  void Reset();

  // The row's message in the databases, or nullptr.
  const TDbcMessage* MessageOf(int sourceRow) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  struct TShown {
    uint64_t Version = 0;  // of the table's row when last taken in
    const TDbcMessage* Message = nullptr;
    std::vector<TDecodedSignal> Signals;  // as many as the child rows announced
  };
  void TakeIn(int row);
  QVariant RowData(int row, int column, int role) const;
  QVariant SignalData(int row, int signal, int column, int role) const;

  const TBusTable& table_;
  const TMessageIndex& index_;
  std::vector<TShown> shown_;  // one per row announced
  int64_t nowNs_ = 0;
};

// The rows the filter takes, sorted by the column asked (by identifier
// at first); a message's signals stay in its own order.
class TBusTableOrder : public QSortFilterProxyModel {
 public:
  TBusTableOrder(TBusTableModel& source, const TBusTable& table, QObject* parent);
  void SetFilter(const TBusViewFilter& filter);

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  TBusTableModel& source_;
  const TBusTable& table_;
  TBusViewFilter filter_;
};
