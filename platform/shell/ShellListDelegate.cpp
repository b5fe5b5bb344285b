#include "platform/shell/ShellListDelegate.h"

#include "platform/shell/ShellListView.h"
#include "platform/shell/ShellTileDrawer.h"

#include <QPainter>

ShellListDelegate::ShellListDelegate(ShellListView* list) : QStyledItemDelegate(list), list_(list) {}

void ShellListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  ShellTileDrawer* drawer = list_->TileDrawer();
  if (drawer && list_->Style() != ShellListView::vsReport) {
    painter->save();
    const bool drawn = drawer->DrawItem(list_, painter, option.rect, index.row(),
                                        option.state.testFlag(QStyle::State_Selected),
                                        option.state.testFlag(QStyle::State_HasFocus));
    painter->restore();
    if (drawn)
      return;
  }
  QStyledItemDelegate::paint(painter, option, index);
}

void ShellListDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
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
  editing_ = true;
  return QStyledItemDelegate::createEditor(parent, option, index);
}

void ShellListDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
  editing_ = false;
  QStyledItemDelegate::destroyEditor(editor, index);
}
