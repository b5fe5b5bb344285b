#include "platform/shell/FolderSort.h"

#include <QMimeDatabase>

#include <algorithm>

namespace {

int CompareNames(const QString& a, const QString& b) {
  const int folded = a.compare(b, Qt::CaseInsensitive);
  return folded != 0 ? folded : a.compare(b);
}

}  // namespace

QString FolderEntryTypeName(FolderEntry& entry) {
  if (entry.typeName.isEmpty()) {
    static const QMimeDatabase database;
    const QMimeType type = entry.isDir ? database.mimeTypeForName(QStringLiteral("inode/directory"))
                                       : database.mimeTypeForFile(entry.name, QMimeDatabase::MatchExtension);
    entry.typeName = type.comment().isEmpty() ? type.name() : type.comment();
  }
  return entry.typeName;
}

void FolderSort::Prepare(QVector<FolderEntry>& rows) const {
  if (column == Type)
    for (FolderEntry& row : rows)
      FolderEntryTypeName(row);
}

bool FolderSort::Less(const FolderEntry& a, const FolderEntry& b) const {
  if (a.isDir != b.isDir)
    return a.isDir;
  int order = 0;
  switch (column) {
    case Size: order = a.size < b.size ? -1 : (a.size > b.size ? 1 : 0); break;
    case Type: order = a.typeName.compare(b.typeName, Qt::CaseInsensitive); break;
    case Date: order = a.mtimeSecs < b.mtimeSecs ? -1 : (a.mtimeSecs > b.mtimeSecs ? 1 : 0); break;
    case Name: break;
  }
  if (order == 0)
    order = CompareNames(a.name, b.name);
  return descending ? order > 0 : order < 0;
}

void FolderSort::Apply(QVector<FolderEntry>& rows) const {
  Prepare(rows);
  std::stable_sort(rows.begin(), rows.end(),
                   [this](const FolderEntry& a, const FolderEntry& b) { return Less(a, b); });
}
