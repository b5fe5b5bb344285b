#pragma once
// Order of a folder listing: by name (case-insensitive, natural for digits
// is left to the desktop; folders first), size, type or date.
// Pure logic; any thread.

#include "platform/shell/FolderEntry.h"

#include <QVector>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The case-folded names of a listing, in row order, as the sort compares
// them. A lister can make them while it reads (any thread, one at a time).
class FolderNameKeys {
public:
  void Append(const QString& name);
  size_t Size() const { return spans_.size(); }
  std::u16string_view At(size_t row) const;

private:
  std::u16string folded_;
  std::vector<std::pair<size_t, size_t>> spans_;
};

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
  // As Order, with the names' keys made beforehand (nullptr: made here);
  // with head > 0 the first head indexes are found first and handed to
  // onHead before the rest is sorted (the first screen of a large folder
  // need not wait for the whole sort).
  std::vector<int> Order(QVector<FolderEntry>& rows, const FolderNameKeys* names, size_t head,
                         const std::function<void(const std::vector<int>& first)>& onHead) const;
  // Puts rows into order in place (row i becomes what was row order[i]),
  // so a large folder is never held twice.
  static void Reorder(QVector<FolderEntry>& rows, const std::vector<int>& order);
  bool operator==(const FolderSort&) const = default;
};

// The type name of an entry ("ファイル フォルダ" for folders, else the MIME
// comment), cached in the entry.
QString FolderEntryTypeName(FolderEntry& entry);
