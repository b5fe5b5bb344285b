#pragma once
// The slide show's play list: the pictures of a folder (and, on request, of
// its sub-folders three levels deep) in play order, with the groups the
// file-list menu shows them in. Pictures of the sub-folders come first,
// depth first, each sub-folder one group named by its path below the start;
// the pictures of the folder itself follow in the top-level group.
//
// No widgets; UI thread only.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TSlidePlayList {
public:
  struct Entry {
    QString path;
    QString group;  // caption of its sub-menu; empty for the top level
  };
  using Supported = std::function<bool(const QString& path)>;

  // The sources given for a file: its folder alone with subDir, else every
  // file directly in its folder, sorted by name without regard to case.
  static QStringList SourcesFor(const QString& file, bool subDir);
  // The name part of a path.
  static QString NameOf(const QString& path);

  // Builds the list from sources (one folder: its contents; else files).
  // Returns false, keeping the list, when the sources are in the folder
  // listed last. Current becomes -1.
  bool BuildList(const QStringList& sources, const Supported& supported);

  int Count() const { return static_cast<int>(FEntries.size()); }
  const QList<Entry>& Entries() const { return FEntries; }
  QString Path(int index) const { return FEntries.at(index).path; }
  int IndexOf(const QString& path) const;
  // Group captions in menu order (sub-folders first, the top level last when
  // it has pictures).
  QStringList Groups() const;
  // Drops an entry; its group goes with its last picture.
  void Remove(int index);

  int Current = -1;
  QString LastFolder;

  static constexpr int kMaxDepth = 3;

private:
  void AddFiles(const QString& group, const QStringList& paths, int depth, const Supported& supported);

  QList<Entry> FEntries;
};
