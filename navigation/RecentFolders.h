#pragma once
// The folders shown most recently, newest first, at most 500; entry 0 is
// the folder being shown. Kept in "Recent.dat" as text lines in the system
// code page, written with CR LF and read with either line end; only the
// first 500 lines of a longer file are read. Pure logic; UI thread.

#include <QStringList>

class TRecentFolders {
public:
  static constexpr int kMaxCount = 500;

  // The list's upkeep after a folder has been filled: "" at the front goes,
  // a listed folder (ignoring case) moves to the front, a new one is
  // inserted there.
  void Visit(const QString& folder);
  // Entries below prefix (exact comparison, prefix ending in "/"), most
  // recent first, as the part after prefix; at most max. Entries that are no
  // longer folders are deleted from the list on the way.
  QStringList SubFolders(const QString& prefix, int max = 10);

  bool LoadFrom(const QString& fileName);
  bool SaveTo(const QString& fileName) const;

  QStringList Items;
};
