#pragma once
// The owner-draw hook of the file list's icon and tile styles: the tile
// provider implements it and paints each item itself.
// Threading: called on the UI thread while the list paints.

#include <QRect>

class QPainter;
class ShellListView;

class ShellTileDrawer {
public:
  virtual ~ShellTileDrawer() = default;
  // Paint item index into rect (the whole tile of the item). Return false
  // to let the list draw the item itself.
  virtual bool DrawItem(ShellListView* view, QPainter* painter, const QRect& rect, int index,
                        bool selected, bool focused) = 0;
};
