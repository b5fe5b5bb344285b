#include "mainwindow/ListColoring.h"

#include "mainwindow/KvExtColor.h"
#include "platform/shell/FolderModel.h"

#include <QAbstractItemView>
#include <QPainter>
#include <sys/stat.h>

TListColoring::TListColoring(QAbstractItemView* view, const FolderModel* model, const TKvExtColor* colors)
    : QAbstractItemDelegate(view), FInner(view->itemDelegate()), FModel(model), FColors(colors) {
  // The editor's keys reach the delegate that made it; its signals are the view's.
  connect(FInner, &QAbstractItemDelegate::commitData, this, &QAbstractItemDelegate::commitData);
  connect(FInner, &QAbstractItemDelegate::closeEditor, this, &QAbstractItemDelegate::closeEditor);
  connect(FInner, &QAbstractItemDelegate::sizeHintChanged, this, &QAbstractItemDelegate::sizeHintChanged);
  view->setItemDelegate(this);
}

quint32 TListColoring::RowColor(int row) const {
  const FolderEntry& entry = FModel->Entry(row);
  const bool special = S_ISCHR(entry.mode) || S_ISBLK(entry.mode) || S_ISSOCK(entry.mode) || S_ISFIFO(entry.mode);
  const bool readOnly = entry.mode != 0 && !(entry.mode & S_IWUSR);
  return FColors->ItemColor(entry.name, entry.isDir, special, readOnly, entry.name.startsWith(QLatin1Char('.')));
}

void TListColoring::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem colored(option);
  if (index.column() == 0 && index.row() < FModel->rowCount()) {
    const QColor color = TKvExtColor::ToQColor(RowColor(index.row()));
    colored.palette.setColor(QPalette::Text, color);
    colored.palette.setColor(QPalette::WindowText, color);
  }
  FInner->paint(painter, colored, index);
}

QSize TListColoring::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  return FInner->sizeHint(option, index);
}

QWidget* TListColoring::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
  return FInner->createEditor(parent, option, index);
}

void TListColoring::destroyEditor(QWidget* editor, const QModelIndex& index) const {
  FInner->destroyEditor(editor, index);
}

void TListColoring::setEditorData(QWidget* editor, const QModelIndex& index) const {
  FInner->setEditorData(editor, index);
}

void TListColoring::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  FInner->setModelData(editor, model, index);
}

void TListColoring::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
  FInner->updateEditorGeometry(editor, option, index);
}

bool TListColoring::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                const QModelIndex& index) {
  return FInner->editorEvent(event, model, option, index);
}

bool TListColoring::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                              const QModelIndex& index) {
  return FInner->helpEvent(event, view, option, index);
}

bool TListColoring::eventFilter(QObject* watched, QEvent* event) {
  // The list frees its own delegate before an open editor goes.
  return FInner && static_cast<QObject*>(FInner.data())->eventFilter(watched, event);
}
