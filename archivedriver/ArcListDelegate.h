#pragma once
// TArcListDelegate: draws the archive list's cells as the style's default
// item does (panel, icon, elided text), but with one plain
// drawText per cell instead of a text layout: a screen of 50,000-row
// listing paints in a fraction of the time. Only one-line texts, the
// icon on the left and left-to-right rows, which is all the list shows.
// Cells are selected whole (the list selects rows) and draw no focus
// frame: the list outlines its focused row whole.
//
// Threading: UI thread.

#include <QRect>
#include <QSize>
#include <QStyledItemDelegate>

#include <vector>

class TArcListDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
  // Where the style puts the icon and the text in a cell of this size;
  // every cell of a column has the same, so the answers are kept.
  struct Layout {
    QSize cell;
    QSize decoration;
    bool hasDecoration = false;
    QRect icon;
    QRect text;
    int textMargin = 0;
  };
  const Layout& LayoutFor(const QStyleOptionViewItem& option, QStyle* style) const;

  mutable std::vector<Layout> FLayouts;
};
