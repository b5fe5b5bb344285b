#pragma once
// The often-used folders at the top of their menu: the items with Tag 1,
// sorted case-insensitively by the locale, each caption a folder path. The
// same menu continues with the separator before the recent folders; items
// after that are not touched here. Stored as the key names of "OftenDir".
// UI thread only.

#include <QStringList>
#include <functional>

class ProfileFile;
class QAction;
class QMenu;

class TOftenDir {
public:
  using ItemClick = std::function<void(QAction*)>;

  TOftenDir(QMenu* menu, ItemClick onItemClick);

  // Adds path unless it is listed already (ignoring case).
  void Add(const QString& path);
  void Remove(QAction* item);
  void Clear();
  QStringList Folders() const;

  void LoadFrom(const ProfileFile& ini);
  void SaveTo(ProfileFile& ini) const;
  void Reload(const QString& iniPath);
  bool Store(const QString& iniPath) const;

  // Case-insensitive, locale order (the system's text comparison).
  static int AnsiCompareText(const QString& a, const QString& b);

  QMenu* MenuItem;
  ItemClick OnItemClick;
};
