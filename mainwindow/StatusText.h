#pragma once
// The texts of the window's status bar: byte counts as the list shows them
// and the object count of panel 0. Pure logic; any thread.

#include <QString>

// n is taken as unsigned 32-bit; each format gives way where the rounded
// value would reach the next power of ten.
QString FormatSize(quint32 n);

class TStatusText {
public:
  // Panel 0: the item count without a selection, else the selected count,
  // with the selection's size from two items on.
  static QString ObjectsText(int itemCount, int selCount, quint32 selSize);
  // Panel 2: "" for an item without a size (folders).
  static QString SizeText(qint64 size);
};
