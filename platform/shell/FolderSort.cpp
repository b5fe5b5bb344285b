#include "platform/shell/FolderSort.h"

#include <QHash>
#include <QMimeDatabase>
#include <QMutex>

#include <algorithm>
#include <string_view>


QString FolderEntryTypeName(FolderEntry& entry) {
  if (entry.typeName.isEmpty()) {
    static const QMimeDatabase database;
    // One string per type, shared by every row of it.
    static QMutex mutex;
    static QHash<QString, QString> comments;
    const QMimeType type = entry.isDir ? database.mimeTypeForName(QStringLiteral("inode/directory"))
                                       : database.mimeTypeForFile(entry.name, QMimeDatabase::MatchExtension);
    const QMutexLocker lock(&mutex);
    auto found = comments.constFind(type.name());
    if (found == comments.constEnd())
      found = comments.insert(type.name(), type.comment().isEmpty() ? type.name() : type.comment());
    entry.typeName = *found;
  }
  return entry.typeName;
}

std::vector<int> FolderSort::Order(QVector<FolderEntry>& rows) const {
  if (column == Type)
    for (FolderEntry& row : rows)
      FolderEntryTypeName(row);
  // Case-folded keys once per row, kept in one buffer and compared as
  // plain UTF-16: folding inside every comparison made sorting a large
  // folder cost as much as reading it.
  std::u16string folded;
  struct Key {
    std::u16string_view name;
    qint64 value;
    int index;
    bool dir;
  };
  std::vector<Key> keys;
  keys.reserve(size_t(rows.size()));
  std::vector<std::pair<size_t, size_t>> spans;
  spans.reserve(size_t(rows.size()));
  for (const FolderEntry& row : rows) {
    const QString key = row.name.toCaseFolded();
    spans.emplace_back(folded.size(), size_t(key.size()));
    folded.append(reinterpret_cast<const char16_t*>(key.utf16()), size_t(key.size()));
  }
  for (int at = 0; at < rows.size(); ++at) {
    const FolderEntry& row = rows[at];
    const qint64 value = column == Size ? row.size : column == Date ? row.mtimeSecs : 0;
    const auto [offset, length] = spans[size_t(at)];
    keys.push_back({std::u16string_view(folded).substr(offset, length), value, at, row.isDir});
  }
  const bool byType = column == Type;
  const bool down = descending;
  std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
    if (a.dir != b.dir)
      return a.dir;
    int result = a.value < b.value ? -1 : (a.value > b.value ? 1 : 0);
    if (result == 0 && byType)
      result = rows[a.index].typeName.compare(rows[b.index].typeName, Qt::CaseInsensitive);
    if (result == 0)
      result = a.name.compare(b.name);
    if (result == 0)
      result = rows[a.index].name.compare(rows[b.index].name);
    if (result == 0)
      result = a.index - b.index;
    return down ? result > 0 : result < 0;
  });
  std::vector<int> order;
  order.reserve(keys.size());
  for (const Key& key : keys)
    order.push_back(key.index);
  return order;
}

void FolderSort::Reorder(QVector<FolderEntry>& rows, const std::vector<int>& order) {
  std::vector<bool> placed(order.size());
  for (size_t start = 0; start < order.size(); ++start) {
    if (placed[start])
      continue;
    // Follow one cycle of the permutation, moving each row once.
    FolderEntry first = std::move(rows[qsizetype(start)]);
    size_t at = start;
    while (true) {
      placed[at] = true;
      const size_t from = size_t(order[at]);
      if (from == start) {
        rows[qsizetype(at)] = std::move(first);
        break;
      }
      rows[qsizetype(at)] = std::move(rows[qsizetype(from)]);
      at = from;
    }
  }
}

void FolderSort::Apply(QVector<FolderEntry>& rows) const {
  Reorder(rows, Order(rows));
}
