/*
 * Asks the list view for an item's name, folder state and attribute bits, lets TKvExtColor choose
 * the colour value from them, and returns it as a QColor while leaving the drawing to the list.
 */
#include "mainwindow/ListColoring.h"

#include "mainwindow/KvExtColor.h"
#include "platform/shell/ShellListView.h"

quint32 TListColoring::ItemColor(const ShellListView* view, int index) const {
  const int attributes = view->ItemAttributes(index);
  return FColors->ItemColor(view->ItemName(index), view->ItemIsFolder(index), attributes & ShellListView::iaSystem,
                            attributes & ShellListView::iaReadOnly, attributes & ShellListView::iaHidden);
}

bool TListColoring::DrawItem(ShellListView*, QPainter*, const QRect&, int, bool, bool) {
  return false;  // the list draws the item; only its colour is ours
}

std::optional<QColor> TListColoring::TextColor(ShellListView* view, int index) {
  return TKvExtColor::ToQColor(ItemColor(view, index));
}
