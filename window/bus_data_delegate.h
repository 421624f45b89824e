#pragma once
// The data column of the bus view: the bytes in a fixed-width font, so
// that they stand in columns from row to row, and those that changed from
// the identifier's frame before marked with a coloured ground
// (TBusTableModel::kChangedRole).

#include <QStyledItemDelegate>

class TBusDataDelegate : public QStyledItemDelegate {
 public:
  explicit TBusDataDelegate(QObject* parent);
  // The ground of a changed byte.
  static QColor ChangedColor();

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
