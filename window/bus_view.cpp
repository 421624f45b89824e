#include "bus_view.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "bus_data_delegate.h"
#include "bus_table_model.h"
#include "bus_trace_model.h"
#include "error_box.h"

namespace {

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

// Frames read from the ring at a time.
constexpr std::size_t kBatch = 4096;

const int kTableWidths[TBusTableModel::kColumns] = {96, 56, 160, 64, 34, 200, 64, 76, 64, 64, 70};
const int kTraceWidths[TBusTraceModel::kColumns] = {110, 56, 80, 160, 64, 34, 200};

QTreeView* ViewOf(QAbstractItemModel* model, const int* widths, int columns, QWidget* parent) {
  auto* view = new QTreeView(parent);
  view->setModel(model);
  view->setUniformRowHeights(true);
  view->setAlternatingRowColors(true);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->header()->setStretchLastSection(false);
  for (int c = 0; c < columns; ++c) view->header()->resizeSection(c, widths[c]);
  return view;
}

}  // namespace

TBusView::TBusView(TReceiveRecord& record, std::string folder, QWidget* owner)
    : QWidget(owner, Qt::Window),
      record_(record),
      folder_(std::move(folder)),
      reader_(record.Ring),
      batch_(kBatch),
      tableModel_(new TBusTableModel(table_, databases_.Index(), this)),
      tableOrder_(new TBusTableOrder(*tableModel_, table_, this)),
      traceModel_(new TBusTraceModel(trace_, databases_.Index(), this)) {
  setWindowTitle(QStringLiteral("Pellarin: bus view"));
  CreateTools();
  CreateViews();
  ConnectControls();
  resize(980, 640);
  Timer = new QTimer(this);
  Timer->setInterval(100);
  connect(Timer, &QTimer::timeout, this, [this] { Guarded([this] { Refresh(); }, this); });
  Timer->start();
  DatabasesChanged();
  ShowStatus();
}

TBusView::~TBusView() = default;

void TBusView::CreateTools() {
  Tools = new QToolBar(this);
  Tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
  Pause = Tools->addAction(QStringLiteral("Pause"));
  Pause->setCheckable(true);
  Pause->setToolTip(QStringLiteral("Holds the trace still: frames heard meanwhile are counted, not traced; "
                                   "the table and the status line go on"));
  Clear = Tools->addAction(QStringLiteral("Clear"));
  Clear->setToolTip(QStringLiteral("Empties the table and the trace; a run's Start does the same"));
  Tools->addSeparator();
  TimeForm = new QComboBox(Tools);
  TimeForm->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  TimeForm->addItems({QStringLiteral("Time since the start"), QStringLiteral("Time since the frame before"),
                      QStringLiteral("Time of day")});
  TimeForm->setToolTip(QStringLiteral("The trace's time column"));
  Tools->addWidget(TimeForm);
  Tools->addSeparator();
  IdFilter = new QLineEdit(Tools);
  IdFilter->setPlaceholderText(QStringLiteral("IDs: 123:7FF,18FEF100~1FFFFFFF"));
  IdFilter->setToolTip(QStringLiteral(
      "Identifiers in candump's syntax, several separated by commas: 123:7FF (identifier & mask equals "
      "123 & mask), 123~7FF (does not), 8 digits for a 29-bit one, #MASK for error frames' classes, j: all must "
      "match"));
  IdFilter->setMinimumWidth(190);
  Tools->addWidget(IdFilter);
  DirectionFilter = new QComboBox(Tools);
  DirectionFilter->addItems({QStringLiteral("Rx and Tx"), QStringLiteral("Rx"), QStringLiteral("Tx")});
  Tools->addWidget(DirectionFilter);
  NameFilter = new QLineEdit(Tools);
  NameFilter->setPlaceholderText(QStringLiteral("Message name"));
  NameFilter->setToolTip(QStringLiteral("Only the messages whose name holds this text, in any letter case"));
  NameFilter->setMinimumWidth(110);
  Tools->addWidget(NameFilter);
  // On the line of the databases, which says which are in use.
  DatabaseTools = new QToolBar(this);
  DatabaseTools->setToolButtonStyle(Qt::ToolButtonTextOnly);
  OpenDatabase1 = DatabaseTools->addAction(QStringLiteral("Database…"));
  OpenDatabase1->setToolTip(QStringLiteral(
      "A CAN database (DBC) of the view's own, for the messages the template's databases do not know: "
      "those of the device under test"));
  CloseDatabase1 = DatabaseTools->addAction(QStringLiteral("No own database"));
  CloseDatabase1->setToolTip(QStringLiteral("The view forgets the database opened here; the template's stay"));
  CloseDatabase1->setEnabled(false);
}

void TBusView::CreateViews() {
  DatabaseLine = new QLabel(this);
  Banner = new QLabel(this);
  Banner->setWordWrap(true);
  Banner->setStyleSheet(QStringLiteral("background: #FFF4C0; padding: 4px;"));
  Banner->hide();
  TableView = ViewOf(tableOrder_, kTableWidths, TBusTableModel::kColumns, this);
  TableView->setItemDelegateForColumn(TBusTableModel::kData, new TBusDataDelegate(TableView));
  TableView->setSortingEnabled(true);
  TableView->sortByColumn(TBusTableModel::kId, Qt::AscendingOrder);
  auto* traceBox = new QWidget(this);
  auto* traceLayout = new QVBoxLayout(traceBox);
  traceLayout->setContentsMargins(0, 0, 0, 0);
  TraceLine = new QLabel(traceBox);
  TraceView = ViewOf(traceModel_, kTraceWidths, TBusTraceModel::kColumns, traceBox);
  TraceView->setRootIsDecorated(false);
  TraceView->header()->setStretchLastSection(true);
  TraceView->setItemDelegateForColumn(TBusTraceModel::kData, new TBusDataDelegate(TraceView));
  traceLayout->addWidget(TraceLine);
  traceLayout->addWidget(TraceView, 1);
  auto* split = new QSplitter(Qt::Vertical, this);
  split->addWidget(TableView);
  split->addWidget(traceBox);
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 1);
  Status = new QLabel(this);
  Status->setWordWrap(true);
  Status->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 4, 6, 6);
  auto* databases = new QHBoxLayout;
  databases->addWidget(DatabaseLine, 1);
  databases->addWidget(DatabaseTools);
  layout->addWidget(Tools);
  layout->addLayout(databases);
  layout->addWidget(Banner);
  layout->addWidget(split, 1);
  layout->addWidget(Status);
}

void TBusView::ConnectControls() {
  connect(Clear, &QAction::triggered, this, [this] { ClearView(); });
  connect(Pause, &QAction::toggled, this, [this] { ShowStatus(); });
  connect(TimeForm, &QComboBox::currentIndexChanged, this, [this](int form) {
    static constexpr TTraceTime kForms[] = {TTraceTime::SinceStart, TTraceTime::SinceBefore, TTraceTime::Absolute};
    traceModel_->SetTimeForm(kForms[form < 0 || form > 2 ? 0 : form]);
  });
  connect(IdFilter, &QLineEdit::textChanged, this, [this] { IdFilterEdited(); });
  connect(DirectionFilter, &QComboBox::currentIndexChanged, this, [this](int choice) {
    filter_.Direction = static_cast<TDirectionChoice>(choice < 0 || choice > 2 ? 0 : choice);
    ApplyFilter();
  });
  connect(NameFilter, &QLineEdit::textChanged, this, [this](const QString& text) {
    filter_.Name = text.trimmed().toStdString();
    ApplyFilter();
  });
  connect(OpenDatabase1, &QAction::triggered, this, [this] { Guarded([this] { OpenDatabaseClick(); }, this); });
  connect(CloseDatabase1, &QAction::triggered, this, [this] {
    databases_.CloseOpened();
    DatabasesChanged();
  });
}

void TBusView::TemplateLoaded() { databases_.ReadTemplatesAgain(); }

void TBusView::AddReceiveSwitch(QAction* receive) {
  QAction* first = Tools->actions().isEmpty() ? nullptr : Tools->actions().front();
  Tools->insertAction(first, receive);
  Tools->insertSeparator(first);
}

void TBusView::IdFilterEdited() {
  std::string error;
  const std::string spec = IdFilter->text().trimmed().toStdString();
  const std::optional<TBusFilter> parsed = spec.empty() ? TBusFilter() : TBusFilter::Parse(spec, error);
  // A filter half typed leaves the one before in force, and says why.
  IdFilter->setStyleSheet(parsed ? QString() : QStringLiteral("color: #B00000;"));
  IdFilter->setToolTip(parsed ? QString() : Text(error));
  if (!parsed) return;
  filter_.Ids = *parsed;
  ApplyFilter();
}

void TBusView::ApplyFilter() {
  tableOrder_->SetFilter(filter_);
  traceModel_->SetFilter(filter_);
  ShowStatus();
}

void TBusView::OpenDatabaseClick() {
  const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("A database for the bus view"),
                                                    QString::fromLocal8Bit(folder_),
                                                    QStringLiteral("CAN databases (*.dbc *.DBC);;All files (*)"));
  if (path.isEmpty()) return;
  const std::string error = OpenDatabase(path.toLocal8Bit().toStdString());
  if (!error.empty()) ShowErrorBox(QString::fromLocal8Bit(error), this);
}

std::string TBusView::OpenDatabase(const std::string& path) {
  const std::string error = databases_.Open(path);
  if (error.empty()) DatabasesChanged();
  return error;
}

void TBusView::DatabasesChanged() {
  // The rows' messages were those of the databases before.
  tableModel_->Reset();
  traceModel_->Rebuild();
  CloseDatabase1->setEnabled(databases_.HasOpened());
  const std::string names = databases_.Names();
  DatabaseLine->setText(names.empty() ? QStringLiteral("Databases: none (the template's frames are bound to none; "
                                                       "Database… opens one)")
                                      : QStringLiteral("Databases: ") + Text(names));
  QString tip;
  for (const std::string& problem : databases_.Problems()) tip += (tip.isEmpty() ? "" : "\n") + Text(problem);
  DatabaseLine->setToolTip(tip);
  if (isVisible()) ShowModels();
}

void TBusView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // What came while the window was closed.
  ShowModels();
}
