#pragma once
// Paints the file list's items: in the icon and tile styles the tile
// drawer first, the standard look when there is none or it declines; in
// every style the drawer may choose the text colour. It also tells whether
// a name is being edited in place, and shows a name the view cuts short
// whole as a tooltip.
// Threading: UI thread only.

#include <QStyledItemDelegate>

class ShellListView;

class ShellListDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  explicit ShellListDelegate(ShellListView* list);

  bool IsEditing() const { return editing_; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;
  // Whether the view shows less than the whole text of index.
  bool TextIsCut(const QStyleOptionViewItem& option, const QModelIndex& index) const;

protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
  ShellListView* list_;
  mutable bool editing_ = false;
};
