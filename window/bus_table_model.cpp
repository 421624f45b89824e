#include "bus_table_model.h"

#include "bus_view_text.h"
#include "can_id.h"

namespace {

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

const char* const kHeaders[TBusTableModel::kColumns] = {"ID",    "Dir",       "Message",   "Kind",
                                                        "Len",   "Data",      "Count",     "Period ms",
                                                        "Min ms", "Max ms",  "Last seen"};

bool Decodable(TBusKind kind) { return kind == TBusKind::Classic || kind == TBusKind::Fd || kind == TBusKind::FdBrs; }

// The order of the rows by identifier: 11-bit before 29-bit before error
// frames, then Rx before Tx, then by kind.
qulonglong KeyOf(const TBusRow& row) {
  const uint32_t id = row.Last.Frame.CanId;
  const uint64_t width = row.Kind == TBusKind::Error ? 2 : IsExtendedId(id) ? 1 : 0;
  const uint64_t bits = row.Kind == TBusKind::Error ? row.Last.ErrorClass : (id & 0x1FFFFFFFu);
  return (width << 48) | (uint64_t{bits} << 12) | (uint64_t{static_cast<uint8_t>(row.Last.Direction)} << 4) |
         static_cast<uint8_t>(row.Kind);
}

// Signed values in an unsigned order.
qulonglong Ordered(int64_t value) { return static_cast<qulonglong>(value) ^ (qulonglong{1} << 63); }

bool IsNumberColumn(int column) {
  return column == TBusTableModel::kLength || column == TBusTableModel::kCount || column == TBusTableModel::kPeriod ||
         column == TBusTableModel::kMin || column == TBusTableModel::kMax || column == TBusTableModel::kAgo;
}

}  // namespace

TBusTableModel::TBusTableModel(const TBusTable& table, const TMessageIndex& index, QObject* parent)
    : QAbstractItemModel(parent), table_(table), index_(index) {}

const TDbcMessage* TBusTableModel::MessageOf(int sourceRow) const {
  return sourceRow >= 0 && static_cast<std::size_t>(sourceRow) < shown_.size()
             ? shown_[static_cast<std::size_t>(sourceRow)].Message
             : nullptr;
}

void TBusTableModel::Reset() {
  beginResetModel();
  shown_.clear();
  endResetModel();
}

void TBusTableModel::Refresh(int64_t nowNs) {
  nowNs_ = nowNs;
  const std::size_t rows = table_.Size();
  if (rows < shown_.size()) {
    // The table was cleared under the model: it starts over.
    Reset();
  }
  if (rows > shown_.size()) {
    const auto first = static_cast<int>(shown_.size());
    beginInsertRows({}, first, static_cast<int>(rows) - 1);
    shown_.resize(rows);
    // The filter looks at a row's message as soon as the row is there.
    for (std::size_t i = static_cast<std::size_t>(first); i < rows; ++i) {
      const TBusRow& row = table_.Row(i);
      if (row.Kind != TBusKind::Error) shown_[i].Message = index_.Find(row.Last.Frame.CanId);
    }
    endInsertRows();
  }
  for (std::size_t i = 0; i < rows; ++i)
    if (shown_[i].Version != table_.Row(i).Version) TakeIn(static_cast<int>(i));
  // The ages change in every row at every tick: one signal for them all.
  if (rows > 0) emit dataChanged(index(0, 0), index(static_cast<int>(rows) - 1, kColumns - 1));
}

void TBusTableModel::TakeIn(int row) {
  const TBusRow& r = table_.Row(static_cast<std::size_t>(row));
  TShown& s = shown_[static_cast<std::size_t>(row)];
  s.Version = r.Version;
  // A row dropped for a new identifier keeps its place: its message is
  // looked up again with every frame.
  s.Message = r.Kind == TBusKind::Error ? nullptr : index_.Find(r.Last.Frame.CanId);
  std::vector<TDecodedSignal> now;
  if (s.Message && Decodable(r.Kind)) now = DecodeSignals(*s.Message, r.Last.Frame.Data, r.Last.Frame.Length);
  const QModelIndex parent = index(row, 0);
  const int before = static_cast<int>(s.Signals.size());
  const int after = static_cast<int>(now.size());
  // A multiplexor that selects other signals changes how many there are.
  if (after > before) {
    beginInsertRows(parent, before, after - 1);
    s.Signals = std::move(now);
    endInsertRows();
  } else if (after < before) {
    beginRemoveRows(parent, after, before - 1);
    s.Signals = std::move(now);
    endRemoveRows();
  } else {
    s.Signals = std::move(now);
  }
  if (after > 0) emit dataChanged(index(0, 0, parent), index(after - 1, kColumns - 1, parent));
}

QModelIndex TBusTableModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column < 0 || column >= kColumns) return {};
  if (!parent.isValid())
    return static_cast<std::size_t>(row) < shown_.size() ? createIndex(row, column, quintptr{0}) : QModelIndex();
  if (parent.internalId() != 0) return {};
  const auto& decoded = shown_[static_cast<std::size_t>(parent.row())].Signals;
  return static_cast<std::size_t>(row) < decoded.size()
             ? createIndex(row, column, static_cast<quintptr>(parent.row()) + 1)
             : QModelIndex();
}

QModelIndex TBusTableModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalId() == 0) return {};
  return createIndex(static_cast<int>(child.internalId() - 1), 0, quintptr{0});
}

int TBusTableModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return static_cast<int>(shown_.size());
  if (parent.internalId() != 0 || parent.column() != 0) return 0;
  return static_cast<int>(shown_[static_cast<std::size_t>(parent.row())].Signals.size());
}

int TBusTableModel::columnCount(const QModelIndex&) const { return kColumns; }

QVariant TBusTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::TextAlignmentRole && IsNumberColumn(index.column()))
    return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
  if (index.internalId() == 0) return RowData(index.row(), index.column(), role);
  return SignalData(static_cast<int>(index.internalId() - 1), index.row(), index.column(), role);
}

QVariant TBusTableModel::RowData(int row, int column, int role) const {
  const TBusRow& r = table_.Row(static_cast<std::size_t>(row));
  const TBusFrame& f = r.Last;
  const TDbcMessage* message = shown_[static_cast<std::size_t>(row)].Message;
  if (role == kChangedRole) return column == kData ? QVariant(qulonglong{r.Changed}) : QVariant();
  if (role == kSortRole) {
    switch (column) {
      case kId: return KeyOf(r);
      case kDirection: return qulonglong{static_cast<uint8_t>(f.Direction)};
      case kMessage: return message ? Text(message->Name) : QString();
      case kKind: return qulonglong{static_cast<uint8_t>(r.Kind)};
      case kLength: return qulonglong{f.Frame.Length};
      case kData: return Text(BusDataText(f));
      case kCount: return qulonglong{r.Count};
      case kPeriod: return Ordered(r.PeriodLastNs);
      case kMin: return Ordered(r.PeriodMinNs);
      case kMax: return Ordered(r.PeriodMaxNs);
      case kAgo: return Ordered(-f.WallNs);
    }
    return {};
  }
  if (role == Qt::ToolTipRole) {
    if (column == kDirection && (f.Marks & kBusLocal)) return QStringLiteral("Sent by another program of this machine");
    if (column == kData) return Text(BusDataText(f));
    if (column == kMessage && message) return QStringLiteral("%1 signals").arg(message->Signals.size());
    return {};
  }
  if (role != Qt::DisplayRole) return {};
  switch (column) {
    case kId: return Text(BusIdText(f));
    case kDirection: return Text(BusDirectionText(f));
    case kMessage: return message ? Text(message->Name) : QString();
    case kKind: return Text(BusKindText(f));
    case kLength: return Text(BusLengthText(f));
    case kData: return Text(BusDataText(f));
    case kCount: return QString::number(r.Count);
    case kPeriod: return Text(PeriodText(r.PeriodLastNs));
    case kMin: return Text(PeriodText(r.PeriodMinNs));
    case kMax: return Text(PeriodText(r.PeriodMaxNs));
    case kAgo: return Text(AgoText(nowNs_ - f.WallNs));
  }
  return {};
}

QVariant TBusTableModel::SignalData(int row, int signal, int column, int role) const {
  const TDecodedSignal& d = shown_[static_cast<std::size_t>(row)].Signals[static_cast<std::size_t>(signal)];
  if (role == Qt::ToolTipRole && (column == kMessage || column == kData)) {
    QString tip = QStringLiteral("raw %1").arg(qulonglong{d.Bits});
    if (!d.Signal->Comment.empty()) tip = Text(d.Signal->Comment) + QStringLiteral("\n") + tip;
    return tip;
  }
  if (role != Qt::DisplayRole && role != kSortRole) return {};
  if (column == kMessage) return Text(d.Signal->Name);
  if (column == kData) return Text(DecodedValueText(d));
  return {};
}

QVariant TBusTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumns) return {};
  return QString::fromLatin1(kHeaders[section]);
}

TBusTableOrder::TBusTableOrder(TBusTableModel& source, const TBusTable& table, QObject* parent)
    : QSortFilterProxyModel(parent), source_(source), table_(table) {
  setSourceModel(&source);
  setSortRole(TBusTableModel::kSortRole);
  setDynamicSortFilter(true);
}

void TBusTableOrder::SetFilter(const TBusViewFilter& filter) {
  filter_ = filter;
  invalidateFilter();
}

bool TBusTableOrder::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  if (sourceParent.isValid() || filter_.PassesAll()) return true;
  const TDbcMessage* message = source_.MessageOf(sourceRow);
  return filter_.Passes(table_.Row(static_cast<std::size_t>(sourceRow)).Last, message ? message->Name : "");
}

bool TBusTableOrder::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  // A message's signals in the message's order, whichever way the rows go.
  if (left.parent().isValid()) {
    const bool ascending = sortOrder() == Qt::AscendingOrder;
    return ascending ? left.row() < right.row() : left.row() > right.row();
  }
  const QVariant a = left.data(TBusTableModel::kSortRole);
  const QVariant b = right.data(TBusTableModel::kSortRole);
  if (a.typeId() == QMetaType::QString) {
    const int order = a.toString().compare(b.toString(), Qt::CaseInsensitive);
    if (order != 0) return order < 0;
  } else if (a.toULongLong() != b.toULongLong()) {
    return a.toULongLong() < b.toULongLong();
  }
  // Equal rows in the order of their identifiers.
  return KeyOf(table_.Row(static_cast<std::size_t>(left.row()))) < KeyOf(table_.Row(static_cast<std::size_t>(right.row())));
}
