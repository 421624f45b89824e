#pragma once
// What the bus view's tests share: the main window with its bus view
// open, frames put straight into the window's receive record as a run's
// worker would put them (no run is under way, so the test is the ring's
// one writer), the view's status tick run at will, and its rows and cells
// found by what they show.

#include <QAction>
#include <QTreeView>
#include <string>

#include "bus_frame_makers.h"
#include "bus_table_model.h"
#include "bus_trace_model.h"
#include "bus_view.h"
#include "form_fixture.h"

class TBusViewFixture : public TFormFixture {
 protected:
  // The window on a template of its own (or none), its bus view shown.
  TBusView& OpenView() {
    OpenForm();
    ShowForm();
    Form().BusView1->trigger();
    EXPECT_TRUE(WaitUntil([&] { return Form().BusView->isVisible(); }));
    return View();
  }
  TBusView& View() { return *Form().BusView; }

  // A frame seen ms milliseconds after the test's own start.
  TBusFrame FrameAt(int64_t ms, uint32_t canId, std::initializer_list<uint8_t> data,
                    TBusDirection direction = TBusDirection::Rx) const {
    return BusFrameOf(canId, data, direction, start_ + ms * 1000000);
  }
  void Push(const TBusFrame& frame) { receive_.Ring.Push(frame); }
  // One status tick of the view, now.
  void Tick() { View().Refresh(); }

  // The table's top row (as shown: filtered, sorted) of an identifier and
  // direction as the view writes them ("123", "Rx"); invalid when none.
  QModelIndex RowOf(const QString& id, const QString& direction = QStringLiteral("Rx")) {
    const QAbstractItemModel& m = View().TableOrder();
    for (int row = 0; row < m.rowCount(); ++row) {
      const QModelIndex at = m.index(row, TBusTableModel::kId);
      if (at.data().toString() == id && m.index(row, TBusTableModel::kDirection).data().toString() == direction)
        return at;
    }
    return {};
  }
  QString Cell(const QModelIndex& row, int column) {
    return row.sibling(row.row(), column).data().toString();
  }
  // The identifiers of the table's rows as shown, in order.
  QStringList ShownIds() {
    QStringList ids;
    const QAbstractItemModel& m = View().TableOrder();
    for (int row = 0; row < m.rowCount(); ++row) ids << m.index(row, TBusTableModel::kId).data().toString();
    return ids;
  }
  // A column of the trace as shown, top to bottom.
  QStringList TraceColumn(int column) {
    QStringList texts;
    const QAbstractItemModel& m = View().TraceModel();
    for (int row = 0; row < m.rowCount(); ++row) texts << m.index(row, column).data().toString();
    return texts;
  }

  // The wall clock a little before the test, so that frames "seen" at its
  // times lie in the past.
  const int64_t start_ = WallNowNs() - 60LL * 1000000000;
};
