#include "signal_table.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

// The Value column's editor starts from the number without its unit and
// hands what was typed to the table instead of writing it into the cell:
// the cell shows what the frame's bits stand for, refreshed from the frame.
class TValueDelegate : public QStyledItemDelegate {
 public:
  TValueDelegate(TSignalTable* table) : QStyledItemDelegate(table), table_(table) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    return new QLineEdit(parent);
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* line = static_cast<QLineEdit*>(editor);
    line->setText(index.data(Qt::UserRole).toString());
    line->selectAll();
  }
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    const QString typed = static_cast<QLineEdit*>(editor)->text();
    if (typed != index.data(Qt::UserRole).toString()) table_->Set(index.row(), typed.toStdString());
  }

 private:
  TSignalTable* table_;
};

QTableWidgetItem* Item(const std::string& text, bool editable) {
  auto* item = new QTableWidgetItem(Text(text));
  item->setFlags(editable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                          : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

}  // namespace

TSignalTable::TSignalTable(QWidget* owner) : QWidget(owner, Qt::Tool) {
  setWindowTitle(QStringLiteral("Signals"));
  auto* layout = new QVBoxLayout(this);
  Header = new QLabel(this);
  Header->setWordWrap(true);
  Table = new QTableWidget(0, kColumns, this);
  Table->setHorizontalHeaderLabels({QStringLiteral("Signal"), QStringLiteral("Value"), QStringLiteral("Named"),
                                    QStringLiteral("Raw"), QStringLiteral("Range")});
  Table->verticalHeader()->hide();
  Table->horizontalHeader()->setStretchLastSection(true);
  Table->setSelectionBehavior(QAbstractItemView::SelectRows);
  Table->setSelectionMode(QAbstractItemView::SingleSelection);
  Table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed);
  Table->setItemDelegateForColumn(kValue, new TValueDelegate(this));
  Status = new QLabel(this);
  Status->setWordWrap(true);
  Status->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(Header);
  layout->addWidget(Table, 1);
  layout->addWidget(Status);
  resize(560, 360);
}

void TSignalTable::Show(const TSignalView& view) {
  if (view == view_) return;
  const bool sameSignals = view.Frame == view_.Frame && view.Rows.size() == view_.Rows.size() &&
                           std::equal(view.Rows.begin(), view.Rows.end(), view_.Rows.begin(),
                                      [](const TSignalRow& a, const TSignalRow& b) { return a.Name == b.Name; });
  const TSignalView before = std::move(view_);
  view_ = view;
  Header->setText(Text(view.Header));
  if (!sameSignals) {
    Status->clear();
    Rebuild();
    return;
  }
  for (std::size_t row = 0; row < view.Rows.size(); ++row)
    if (!(view.Rows[row] == before.Rows[row])) Fill(static_cast<int>(row));
}

void TSignalTable::Rebuild() {
  Table->clearContents();
  Table->setRowCount(static_cast<int>(view_.Rows.size()));
  for (int row = 0; row < Table->rowCount(); ++row) {
    const TSignalRow& r = view_.Rows[static_cast<std::size_t>(row)];
    Table->setItem(row, kName, Item(r.Name, false));
    Table->setItem(row, kValue, Item(r.Value, true));
    Table->setItem(row, kNamed, Item("", false));
    Table->setItem(row, kRaw, Item(r.Raw, false));
    Table->setItem(row, kRange, Item(r.Range, false));
    if (!r.Names.empty()) {
      auto* box = new QComboBox(Table);
      for (const std::string& name : r.Names) box->addItem(Text(name));
      connect(box, &QComboBox::activated, this, [this, row, box](int index) {
        if (index >= 0) Set(row, box->itemText(index).toStdString());
      });
      Table->setCellWidget(row, kNamed, box);
    }
    Fill(row);
  }
  Table->resizeColumnsToContents();
}

void TSignalTable::Fill(int row) {
  const TSignalRow& r = view_.Rows[static_cast<std::size_t>(row)];
  const bool free = r.Lock.empty();
  const QString tip = Text(r.Tip + (free ? "" : "\n" + r.Name + " " + r.Lock));
  for (int col = 0; col < kColumns; ++col) {
    QTableWidgetItem* item = Table->item(row, col);
    item->setToolTip(tip);
    item->setForeground(free ? palette().color(QPalette::Text) : palette().color(QPalette::Disabled, QPalette::Text));
  }
  QTableWidgetItem* value = Table->item(row, kValue);
  value->setText(Text(r.Value));
  value->setData(Qt::UserRole, Text(r.EditText));
  value->setFlags(free ? value->flags() | Qt::ItemIsEditable : value->flags() & ~Qt::ItemIsEditable);
  Table->item(row, kRaw)->setText(Text(r.Raw));
  if (QComboBox* box = NamedBox(row)) {
    box->setEnabled(free);
    box->setToolTip(tip);
    // An open drop-down keeps what the operator is choosing.
    if (!box->view()->isVisible()) box->setCurrentIndex(r.NameIndex);
  }
}

QComboBox* TSignalTable::NamedBox(int row) const {
  return qobject_cast<QComboBox*>(Table->cellWidget(row, kNamed));
}

void TSignalTable::Set(int row, const std::string& text) {
  if (!OnSet || row < 0 || row >= static_cast<int>(view_.Rows.size())) return;
  ShowOutcome(OnSet(view_.Frame, row, text));
}

void TSignalTable::ShowOutcome(const TOutcome& outcome) {
  Status->setText(Text(outcome.Text));
  Status->setStyleSheet(outcome.Ok ? QString() : QStringLiteral("color: #B00000;"));
}
