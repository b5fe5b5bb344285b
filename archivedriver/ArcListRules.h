#pragma once
// What the archive listing shows for an entry and how it orders entries:
// the texts of the six columns and the comparison behind a click on a
// column header. No widgets.

#include <QString>

#include <vector>

class TArchiveItem;

class TArcListRules {
public:
  enum Column { colName, colFolder, colSize, colType, colTime, colRatio, ColumnCount };

  // The folder with '\' separators and no leading '\'.
  static QString FolderText(const TArchiveItem& item);
  // Size / 1024 rounded, thousands separated: "3KB", "1,024KB".
  static QString SizeText(quint32 size);
  // "60%" for a ratio of 400; a single space for 0.
  static QString RatioText(int ratio);
  static QString TimeText(const TArchiveItem& item);
  static QString Text(const TArchiveItem& item, int column);

  // Stable sort by a column; ties broken by name, then by folder.
  // Top-level entries sort after all folders.
  static void Sort(std::vector<TArchiveItem*>& items, int column, bool ascending);
};
