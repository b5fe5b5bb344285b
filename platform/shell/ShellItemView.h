#pragma once
// An item view of the file list (report or icons) that drags with the
// compact image of ShellDragDrop and highlights the folder a drop would go
// into. Base is QTreeView or QListView.
// UI thread only.

#include "platform/shell/ShellDragDrop.h"

#include <QDragMoveEvent>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QTreeView>
#include <type_traits>

template <class Base>
class ShellItemView : public Base {
public:
  explicit ShellItemView(QWidget* parent) : Base(parent) {}

  // The folder item a drop would go into now; invalid when none.
  QModelIndex DropTarget() const { return target_; }

protected:
  void startDrag(Qt::DropActions actions) override {
    ShellDragDrop::StartDrag(this, this->selectionModel()->selectedRows(0), actions, this->defaultDropAction());
  }
  void dragMoveEvent(QDragMoveEvent* event) override {
    Base::dragMoveEvent(event);
    const bool intoItem = event->isAccepted() && this->dropIndicatorPosition() == QAbstractItemView::OnItem;
    SetDropTarget(intoItem ? this->indexAt(event->position().toPoint()) : QModelIndex());
  }
  void dragLeaveEvent(QDragLeaveEvent* event) override {
    SetDropTarget({});
    Base::dragLeaveEvent(event);
  }
  void dropEvent(QDropEvent* event) override {
    SetDropTarget({});
    Base::dropEvent(event);
  }
  void paintEvent(QPaintEvent* event) override {
    Base::paintEvent(event);
    if (!target_.isValid())
      return;
    QRect rect = this->visualRect(target_);
    // A report row is highlighted across its columns.
    if constexpr (std::is_base_of_v<QTreeView, Base>)
      rect = QRect(0, rect.top(), this->viewport()->width(), rect.height());
    QPainter painter(this->viewport());
    ShellDragDrop::PaintDropTarget(painter, rect, this);
  }

private:
  void SetDropTarget(const QModelIndex& index) {
    if (index == QModelIndex(target_))
      return;
    target_ = index;
    this->viewport()->update();
  }

  QPersistentModelIndex target_;
};
