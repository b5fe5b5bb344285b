#pragma once
// Order of a folder listing: by name (case-insensitive, natural for digits
// is left to the desktop; folders first), size, type or date.
// Pure logic; any thread.

#include "platform/shell/FolderEntry.h"

#include <QVector>
#include <vector>

struct FolderSort {
  // The report columns: 0 名前, 1 サイズ, 2 ファイルの種類, 3 更新日時.
  enum Column { Name = 0, Size = 1, Type = 2, Date = 3 };
  Column column = Name;
  bool descending = false;

  // Folders always come first; ties fall back to the name.
  void Apply(QVector<FolderEntry>& rows) const;
  // The sorted order as indexes into rows (fills the type names when
  // sorting by type).
  std::vector<int> Order(QVector<FolderEntry>& rows) const;
  // Puts rows into order in place (row i becomes what was row order[i]),
  // so a large folder is never held twice.
  static void Reorder(QVector<FolderEntry>& rows, const std::vector<int>& order);
  bool operator==(const FolderSort&) const = default;
};

// The type name of an entry ("ファイル フォルダ" for folders, else the MIME
// comment), cached in the entry.
QString FolderEntryTypeName(FolderEntry& entry);
