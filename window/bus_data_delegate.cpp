#include "bus_data_delegate.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>

#include "bus_table_model.h"

TBusDataDelegate::TBusDataDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QColor TBusDataDelegate::ChangedColor() { return QColor(0xFF, 0xC8, 0x57); }

void TBusDataDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  option->font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  option->fontMetrics = QFontMetrics(option->font);
}

void TBusDataDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const qulonglong changed = index.data(TBusTableModel::kChangedRole).toULongLong();
  if (changed == 0) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  QStyleOptionViewItem o(option);
  initStyleOption(&o, index);
  const QString text = o.text;
  o.text.clear();
  QStyle* style = o.widget ? o.widget->style() : QApplication::style();
  // The cell's ground and selection as any other cell's, then the bytes.
  style->drawControl(QStyle::CE_ItemViewItem, &o, painter, o.widget);
  const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &o, o.widget);
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, o.widget) + 1;
  const bool selected = (o.state & QStyle::State_Selected) != 0;
  painter->save();
  painter->setFont(o.font);
  const QFontMetrics& metrics = o.fontMetrics;
  int x = area.left() + margin;
  // "11 22 33": byte i at character 3i.
  for (int i = 0; 3 * i + 1 < text.size() && x < area.right(); ++i) {
    const QString digits = text.mid(3 * i, 2);
    const int width = metrics.horizontalAdvance(digits);
    const QRect cell(x, area.top(), width, area.height());
    const bool marked = i < 64 && ((changed >> i) & 1u) != 0;
    if (marked) painter->fillRect(cell.adjusted(-1, 1, 1, -1), ChangedColor());
    painter->setPen(marked     ? QColor(Qt::black)
                    : selected ? o.palette.color(QPalette::HighlightedText)
                               : o.palette.color(QPalette::Text));
    painter->drawText(cell, Qt::AlignVCenter | Qt::AlignLeft, digits);
    x += metrics.horizontalAdvance(digits + QLatin1Char(' '));
  }
  painter->restore();
}
