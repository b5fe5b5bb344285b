#pragma once
// Gives the file list the text colours of TKvExtColor in every view style,
// through the list's drawer hook; the items themselves are drawn by the
// list. UI thread only; the colours are owned by the window and outlive this.

#include "platform/shell/ShellTileDrawer.h"

class TKvExtColor;

class TListColoring : public ShellTileDrawer {
public:
  explicit TListColoring(const TKvExtColor* colors) : FColors(colors) {}

  // The colour value the item's name is drawn in.
  quint32 ItemColor(const ShellListView* view, int index) const;

  bool DrawItem(ShellListView* view, QPainter* painter, const QRect& rect, int index, bool selected,
                bool focused) override;
  std::optional<QColor> TextColor(ShellListView* view, int index) override;

private:
  const TKvExtColor* FColors;
};
