/*
 * Gives each item first to the tile drawer the list holds, outside report style, and lets Qt's
 * stock delegate paint what the drawer leaves. The option filled in initStyleOption serves both
 * Qt's painting and the cut-text test, so measuring uses the same text and font as drawing.
 * Opening and closing an editor flips a flag the list reads to hold back reloads.
 */
#include "platform/shell/ShellListDelegate.h"

#include "platform/shell/ShellListView.h"
#include "platform/shell/ShellTileDrawer.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

ShellListDelegate::ShellListDelegate(ShellListView* list) : QStyledItemDelegate(list), list_(list) {}

void ShellListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  ShellTileDrawer* drawer = list_->TileDrawer();
  if (drawer && list_->Style() != ShellListView::vsReport) {
    // Pen, clip or transform changes made by the drawer must not leak into the standard painting
    // below or into the next item.
    painter->save();
    const bool drawn =
        drawer->DrawItem(list_, painter, option.rect, index.row(), option.state.testFlag(QStyle::State_Selected),
                         option.state.testFlag(QStyle::State_HasFocus));
    painter->restore();
    if (drawn)
      return;
  }
  QStyledItemDelegate::paint(painter, option, index);
}

void ShellListDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  // Comes after the base call, which fills the palette from the model and would otherwise
  // overwrite this colour.
  if (ShellTileDrawer* drawer = list_->TileDrawer())
    if (const std::optional<QColor> color = drawer->TextColor(list_, index.row()))
      option->palette.setColor(QPalette::Text, *color);
}

QSize ShellListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // A tile and one caption line under it.
  if (list_->Style() == ShellListView::vsTile)
    return list_->TileSize() + QSize(0, option.fontMetrics.height() + 4);
  return QStyledItemDelegate::sizeHint(option, index);
}

QWidget* ShellListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
  // The flag is mutable because Qt declares both editor hooks const.
  editing_ = true;
  return QStyledItemDelegate::createEditor(parent, option, index);
}

void ShellListDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
  editing_ = false;
  QStyledItemDelegate::destroyEditor(editor, index);
}

bool ShellListDelegate::TextIsCut(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem item = option;
  initStyleOption(&item, index);
  if (item.text.isEmpty())
    return false;
  const QWidget* widget = item.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  const QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
  // The style keeps a small margin on each side of the text.
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
  const QRect area = room.adjusted(margin, 0, -margin, 0);
  if (!item.features.testFlag(QStyleOptionViewItem::WrapText))
    return item.fontMetrics.horizontalAdvance(item.text) > area.width();
  // The box is over a million pixels high, so only the width limits the wrapping, and the height
  // that comes back is what the whole text needs.
  const QRect needed = item.fontMetrics.boundingRect(QRect(0, 0, area.width(), 1 << 20),
                                                     Qt::TextWordWrap | Qt::TextWrapAnywhere, item.text);
  return needed.height() > area.height() || needed.width() > area.width();
}

bool ShellListDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) {
  if (event->type() != QEvent::ToolTip || !index.isValid())
    return QStyledItemDelegate::helpEvent(event, view, option, index);
  // Without the hide, a tip left from a neighbouring item would stay up over a name that fits.
  if (TextIsCut(option, index))
    QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view->viewport(),
                       view->visualRect(index));
  else
    QToolTip::hideText();
  return true;
}
