/*
 * Builds a flat list in which each entry carries its group caption. SourcesFor turns a file into
 * sources, BuildList hands them to AddFiles, and that recurses into folders before adding its own
 * files. Current is an index into the list, so Remove has to adjust it.
 */
#include "slideshow/SlidePlayList.h"

#include "core/Useful_R.h"
#include "platform/FileName.h"
#include "platform/shell/FolderLister.h"

#include <algorithm>

namespace {

bool ByName(const QString& a, const QString& b) {
  return TSlidePlayList::NameOf(a).compare(TSlidePlayList::NameOf(b), Qt::CaseInsensitive) < 0;
}

// The folder part of a path, with its trailing delimiter.
QString FolderOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? QString() : path.left(slash + 1);
}

}  // namespace

QString TSlidePlayList::NameOf(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

QStringList TSlidePlayList::SourcesFor(const QString& file, bool subDir) {
  const QString dir = FolderOf(file);
  if (subDir)
    return {dir};
  QStringList files;
  for (const FolderEntry& entry : FolderLister::ReadFolder(dir).entries)
    if (!entry.isDir)
      files.append(dir + entry.name);
  std::sort(files.begin(), files.end(), ByName);
  return files;
}

bool TSlidePlayList::BuildList(const QStringList& sources, const Supported& supported) {
  if (!sources.isEmpty()) {
    const QString folder = FolderOf(sources.first());
    // Only the folder part is compared, so a folder with its trailing slash and the files directly
    // in it count as the same. Changing LastFolder beforehand forces a rebuild.
    if (folder == LastFolder)
      return false;
    LastFolder = folder;
  }
  FEntries.clear();
  const bool oneFolder = sources.size() == 1 && FileName::IsFolder(sources.first());
  // Depth -1 marks the start folder, whose contents then count as the top level with no group.
  AddFiles(QString(), sources, oneFolder ? -1 : 0, supported);
  Current = -1;
  return true;
}

void TSlidePlayList::AddFiles(const QString& group, const QStringList& paths, int depth, const Supported& supported) {
  QStringList files, folders;
  for (const QString& path : paths)
    (FileName::IsFolder(path) ? folders : files).append(path);
  std::sort(files.begin(), files.end(), ByName);
  std::sort(folders.begin(), folders.end(), ByName);
  // Folders are opened at depths 0 to 2 and ignored at depth 3, which also bounds the recursion.
  if (depth < kMaxDepth) {
    for (const QString& folder : folders) {
      QStringList entries;
      const QString base = IncludeBackslash(folder);
      for (const FolderEntry& entry : FolderLister::ReadFolder(folder).entries)
        entries.append(base + entry.name);
      if (depth < 0) {
        AddFiles(QString(), entries, 0, supported);
        continue;
      }
      // The folder's name after its depth nearest parents: "2002/trip".
      QStringList parts = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
      // At depth 1, "/pics/2002/trip" has 3 parts, and 3 - 1 - 1 = 1 is dropped.
      parts = parts.mid(std::max<qsizetype>(0, parts.size() - depth - 1));
      AddFiles(parts.join(QLatin1Char('/')), entries, depth + 1, supported);
    }
  }
  if (depth < 0)
    return;
  for (const QString& file : files)
    if (supported(file))
      FEntries.append({file, group});
}

int TSlidePlayList::IndexOf(const QString& path) const {
  for (int i = 0; i < Count(); ++i)
    if (FEntries.at(i).path == path)
      return i;
  return -1;
}

QStringList TSlidePlayList::Groups() const {
  QStringList groups;
  for (const Entry& entry : FEntries)
    if (groups.isEmpty() || groups.last() != entry.group)
      groups.append(entry.group);
  return groups;
}

void TSlidePlayList::Remove(int index) {
  if (index < 0 || index >= Count())
    return;
  FEntries.removeAt(index);
  // Keeps Current on the same picture: with Current 5, removing 2 makes it 4, and removing 5 makes
  // it -1.
  if (Current > index)
    --Current;
  else if (Current == index)
    Current = -1;
}
