#pragma once
// The bus view's trace as a Qt model: the frames of the trace
// (bus_trace.h) that the view's filter takes, oldest first.  Like the
// table's model it follows the trace only when told (Refresh, at the
// view's status tick): the frames dropped from the trace since leave in
// one batch, the new ones come in another, however many there were.

#include <QAbstractTableModel>
#include <cstdint>
#include <deque>

#include "bus_trace.h"
#include "bus_view_filter.h"
#include "bus_view_text.h"
#include "frame_decode.h"

class TBusTraceModel : public QAbstractTableModel {
 public:
  enum Column { kTime, kDirection, kId, kMessage, kKind, kLength, kData, kColumns };

  TBusTraceModel(const TBusTrace& trace, const TMessageIndex& index, QObject* parent);

  void Refresh();
  // The trace was cleared, the filter or the databases changed: every
  // frame held is looked at again.
  void Rebuild();
  void SetFilter(const TBusViewFilter& filter);
  void SetTimeForm(TTraceTime form);
  TTraceTime TimeForm() const { return timeForm_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  bool Shows(const TBusFrame& frame) const;
  std::string MessageName(const TBusFrame& frame) const;

  const TBusTrace& trace_;
  const TMessageIndex& index_;
  TBusViewFilter filter_;
  TTraceTime timeForm_ = TTraceTime::SinceStart;
  // The trace numbers of the frames shown, in order.
  std::deque<uint64_t> shown_;
  // The first frame of the trace not looked at yet.
  uint64_t next_ = 0;
};
