#pragma once
// The bus view: a window of its own beside the main window, showing what
// the runs hear of the bus (the window's receive record): one row for each
// identifier, kind and direction with its last frame, changed bytes, count
// and measured period, a database message's signals decoded beneath it;
// the trace of every frame in order, which can be paused and cleared; the
// filters both show through; and a status line of counts, rates, the bus
// load, error frames, the controller's state and every frame dropped.
//
// Its own status tick reads the record's ring lock-free, whatever came
// since the tick before, and brings the models up to date in one batch,
// so that a full bus costs the window a few signals a tick, never one a
// frame.  The tick reads the ring also while the window is closed, so
// that the view has the whole run when it is opened; only the models wait
// until it is shown.

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bus_databases.h"
#include "bus_table.h"
#include "bus_tally.h"
#include "bus_trace.h"
#include "bus_view_filter.h"
#include "receive_record.h"
#include "run_params.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;
class QToolBar;
class QTreeView;
class TBusTableModel;
class TBusTableOrder;
class TBusTraceModel;

class TBusView : public QWidget {
 public:
  // folder: where the database dialog starts.
  TBusView(TReceiveRecord& record, std::string folder, QWidget* owner);
  ~TBusView() override;
  TBusView(const TBusView&) = delete;
  TBusView& operator=(const TBusView&) = delete;

  // The database files the loaded template's frames are bound to, asked
  // at every tick.
  std::function<std::vector<std::string>()> BoundDatabases;
  // A template was loaded: its databases are read anew at the next tick,
  // as the main window reads them anew.
  void TemplateLoaded();
  // The run's switch for receiving, at the head of the tool bar.
  void AddReceiveSwitch(QAction* receive);

  // A run is about to start with these parameters: what the runs before
  // left in the ring is passed over, and the view starts afresh.
  void BeginRun(const TRunParams& params);
  // One status tick.
  void Refresh();
  // Everything seen so far, table and trace, goes.
  void ClearView();
  // Reads the file as the view's own database; the reason when it cannot.
  std::string OpenDatabase(const std::string& path);

  const TBusTable& Table() const { return table_; }
  const TBusTrace& Trace() const { return trace_; }
  const TBusDatabases& Databases() const { return databases_; }
  TBusTableModel& TableModel() { return *tableModel_; }
  TBusTableOrder& TableOrder() { return *tableOrder_; }
  TBusTraceModel& TraceModel() { return *traceModel_; }
  // Frames not traced because the trace was paused.
  uint64_t PassedOver() const { return passedOver_; }

  QToolBar* Tools;
  QToolBar* DatabaseTools;
  QAction* Pause;  // checkable
  QAction* Clear;
  QAction* OpenDatabase1;
  QAction* CloseDatabase1;
  QComboBox* TimeForm;         // absolute, since the start, since the frame before
  QLineEdit* IdFilter;         // candump's syntax
  QComboBox* DirectionFilter;  // Rx and Tx, Rx, Tx
  QLineEdit* NameFilter;
  QLabel* DatabaseLine;
  QLabel* Banner;  // what the run's port can hear; hidden while it receives
  QTreeView* TableView;
  QLabel* TraceLine;
  QTreeView* TraceView;
  QLabel* Status;
  QTimer* Timer;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void CreateTools();
  void CreateViews();
  void ConnectControls();
  void ReadRing();
  void Take(const TBusFrame& frame);
  void ShowModels();
  void ShowStatus();
  void ApplyFilter();
  void IdFilterEdited();
  void DatabasesChanged();
  void OpenDatabaseClick();

  TReceiveRecord& record_;
  std::string folder_;
  TBusRingReader reader_;
  std::vector<TBusFrame> batch_;
  TBusTable table_;
  TBusTrace trace_;
  TBusTally tally_;
  TBusDatabases databases_;
  TBusViewFilter filter_;
  TBusTableModel* tableModel_;
  TBusTableOrder* tableOrder_;
  TBusTraceModel* traceModel_;
  uint8_t kind_ = akOstrik;   // of the run under way, or the last
  uint64_t passedOver_ = 0;
  uint64_t lostAtClear_ = 0;  // the reader's losses before the last clear
};
