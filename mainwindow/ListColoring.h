#pragma once
// Draws the file list's names in the colours of TKvExtColor, in every view
// style: it takes the place of a view's delegate and hands every call on to
// the delegate it replaced, with the text colour of the item's row set.
// UI thread only; the colours are owned by the window and outlive this.

#include <QAbstractItemDelegate>
#include <QPointer>

class FolderModel;
class QAbstractItemView;
class TKvExtColor;

class TListColoring : public QAbstractItemDelegate {
  Q_OBJECT
public:
  TListColoring(QAbstractItemView* view, const FolderModel* model, const TKvExtColor* colors);

  // The colour value the row's name is drawn in.
  quint32 RowColor(int row) const;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QPointer<QAbstractItemDelegate> FInner;
  const FolderModel* FModel;
  const TKvExtColor* FColors;
};
