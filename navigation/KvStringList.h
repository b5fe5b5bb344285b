#pragma once
// A list of strings kept as the key names of one settings section, with a
// case-insensitive IndexOf (folders excluded from automatic thumbnails).
// Not thread-safe; owned by the UI thread.

#include <QStringList>

class ProfileFile;

class TKvStringList : public QStringList {
public:
  explicit TKvStringList(const QString& section = {}) : Section(section) {}

  qsizetype IndexOf(const QString& text) const;
  void LoadFrom(const ProfileFile& ini);
  void Reload(const QString& iniPath);
  bool Store(const QString& iniPath) const;

  QString Section;
};
