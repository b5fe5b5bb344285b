#pragma once
// The owner-draw hook of the file list: in the icon and tile styles the
// tile provider paints each item itself; in every style it may choose the
// colour of an item's texts.
// Threading: called on the UI thread while the list paints.

#include <QColor>
#include <QRect>
#include <optional>

class QPainter;
class ShellListView;

class ShellTileDrawer {
public:
  virtual ~ShellTileDrawer() = default;
  // Paint item index into rect (the whole tile of the item). Return false
  // to let the list draw the item itself.
  virtual bool DrawItem(ShellListView* view, QPainter* painter, const QRect& rect, int index, bool selected,
                        bool focused) = 0;
  // The colour of the item's texts; none keeps the list's own.
  virtual std::optional<QColor> TextColor(ShellListView* view, int index) {
    Q_UNUSED(view);
    Q_UNUSED(index);
    return std::nullopt;
  }
};
