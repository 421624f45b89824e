#include "bus_trace_model.h"

#include <algorithm>
#include <vector>

namespace {

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

const char* const kHeaders[TBusTraceModel::kColumns] = {"Time", "Dir", "ID", "Message", "Kind", "Len", "Data"};

}  // namespace

TBusTraceModel::TBusTraceModel(const TBusTrace& trace, const TMessageIndex& index, QObject* parent)
    : QAbstractTableModel(parent), trace_(trace), index_(index) {}

std::string TBusTraceModel::MessageName(const TBusFrame& frame) const {
  if (frame.Marks & kBusError) return "";
  const TDbcMessage* message = index_.Find(frame.Frame.CanId);
  return message ? message->Name : "";
}

bool TBusTraceModel::Shows(const TBusFrame& frame) const {
  return filter_.PassesAll() || filter_.Passes(frame, MessageName(frame));
}

void TBusTraceModel::Refresh() {
  if (trace_.End() < next_) {
    Rebuild();
    return;
  }
  const auto gone = static_cast<int>(std::lower_bound(shown_.begin(), shown_.end(), trace_.First()) - shown_.begin());
  if (gone > 0) {
    beginRemoveRows({}, 0, gone - 1);
    shown_.erase(shown_.begin(), shown_.begin() + gone);
    endRemoveRows();
  }
  std::vector<uint64_t> fresh;
  for (uint64_t n = std::max(next_, trace_.First()); n < trace_.End(); ++n)
    if (Shows(trace_.At(n))) fresh.push_back(n);
  next_ = trace_.End();
  if (fresh.empty()) return;
  const auto first = static_cast<int>(shown_.size());
  beginInsertRows({}, first, first + static_cast<int>(fresh.size()) - 1);
  shown_.insert(shown_.end(), fresh.begin(), fresh.end());
  endInsertRows();
}

void TBusTraceModel::Rebuild() {
  beginResetModel();
  shown_.clear();
  for (uint64_t n = trace_.First(); n < trace_.End(); ++n)
    if (Shows(trace_.At(n))) shown_.push_back(n);
  next_ = trace_.End();
  endResetModel();
}

void TBusTraceModel::SetFilter(const TBusViewFilter& filter) {
  filter_ = filter;
  Rebuild();
}

void TBusTraceModel::SetTimeForm(TTraceTime form) {
  if (form == timeForm_) return;
  timeForm_ = form;
  if (!shown_.empty()) emit dataChanged(index(0, kTime), index(static_cast<int>(shown_.size()) - 1, kTime));
}

int TBusTraceModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int TBusTraceModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant TBusTraceModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(shown_.size())) return {};
  const auto row = static_cast<std::size_t>(index.row());
  // A frame the trace dropped after the last refresh leaves at the next.
  if (!trace_.Holds(shown_[row])) return {};
  const TBusFrame& f = trace_.At(shown_[row]);
  if (role == Qt::TextAlignmentRole && (index.column() == kTime || index.column() == kLength))
    return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
  if (role == Qt::ToolTipRole) {
    if (index.column() == kDirection && (f.Marks & kBusLocal)) return QStringLiteral("Sent by another program of this machine");
    if (index.column() == kTime && !(f.Marks & kBusStamped))
      return QStringLiteral("The host's time of reading the frame: the port gave no time stamp of its own");
    if (index.column() == kData) return Text(BusDataText(f));
    return {};
  }
  if (role != Qt::DisplayRole) return {};
  switch (index.column()) {
    case kTime: {
      std::optional<int64_t> before;
      if (row > 0 && trace_.Holds(shown_[row - 1])) before = trace_.At(shown_[row - 1]).WallNs;
      return Text(TraceTimeText(timeForm_, f.WallNs, trace_.StartNs(), before));
    }
    case kDirection: return Text(BusDirectionText(f));
    case kId: return Text(BusIdText(f));
    case kMessage: return Text(MessageName(f));
    case kKind: return Text(BusKindText(f));
    case kLength: return Text(BusLengthText(f));
    case kData: return Text(BusDataText(f));
  }
  return {};
}

QVariant TBusTraceModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumns) return {};
  return QString::fromLatin1(kHeaders[section]);
}
