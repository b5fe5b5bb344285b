/*
 * Sorting runs in two steps: Order sorts light keys, leaving the entries where they are, and
 * returns a permutation, which Reorder then applies by moving entries along its cycles. The keys
 * view text held in one FolderNameKeys buffer, built here or handed in, so that buffer must stay
 * unchanged until the sort ends. Sorting by type also fills the cached type names, which is why
 * Order takes rows it may write to.
 */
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
    // QMimeDatabase is thread-safe by itself, so its lookup runs unlocked and the mutex guards
    // just the hash.
    const QMutexLocker lock(&mutex);
    auto found = comments.constFind(type.name());
    if (found == comments.constEnd())
      found = comments.insert(type.name(), type.comment().isEmpty() ? type.name() : type.comment());
    entry.typeName = *found;
  }
  return entry.typeName;
}

void FolderNameKeys::Append(const QString& name) {
  const size_t offset = folded_.size();
  const char16_t* text = reinterpret_cast<const char16_t*>(name.utf16());
  const size_t length = size_t(name.size());
  // Most names are ASCII: fold those in place, without a string per row.
  if (std::all_of(text, text + length, [](char16_t c) { return c < 0x80; })) {
    for (size_t at = 0; at < length; ++at)
      folded_.push_back(text[at] >= u'A' && text[at] <= u'Z' ? char16_t(text[at] + 32) : text[at]);
  } else {
    const QString key = name.toCaseFolded();
    folded_.append(reinterpret_cast<const char16_t*>(key.utf16()), size_t(key.size()));
  }
  // Measured after folding, which can change a name's length. Appending "Ab" and then "C" gives
  // the buffer "abc" with spans {0, 2} and {2, 1}. Offsets stay valid when the buffer grows, where
  // stored views would dangle.
  spans_.emplace_back(offset, folded_.size() - offset);
}

std::u16string_view FolderNameKeys::At(size_t row) const {
  return std::u16string_view(folded_).substr(spans_[row].first, spans_[row].second);
}

std::vector<int> FolderSort::Order(QVector<FolderEntry>& rows) const { return Order(rows, nullptr, 0, {}); }

std::vector<int> FolderSort::Order(QVector<FolderEntry>& rows, const FolderNameKeys* names, size_t head,
                                   const std::function<void(const std::vector<int>& first)>& onHead) const {
  if (column == Type)
    for (FolderEntry& row : rows)
      FolderEntryTypeName(row);
  // Case-folded keys once per row, kept in one buffer and compared as
  // plain UTF-16: folding inside every comparison made sorting a large
  // folder cost as much as reading it.
  FolderNameKeys made;
  // Ready-made keys are taken if their count matches; their order is not checked, so they must
  // follow the current row order.
  if (!names || names->Size() != size_t(rows.size())) {
    for (const FolderEntry& row : rows)
      made.Append(row.name);
    names = &made;
  }
  struct Key {
    std::u16string_view name;
    qint64 value;
    int index;
    bool dir;
  };
  std::vector<Key> keys;
  keys.reserve(size_t(rows.size()));
  for (int at = 0; at < rows.size(); ++at) {
    const FolderEntry& row = rows[at];
    // Sorting by name or type leaves every value 0, so the comparison falls through to the texts.
    const qint64 value = column == Size ? row.size : column == Date ? row.mtimeSecs : 0;
    keys.push_back({names->At(size_t(at)), value, at, row.isDir});
  }
  const bool byType = column == Type;
  const bool down = descending;
  const auto less = [&](const Key& a, const Key& b) {
    // Decided before the direction applies, so folders stay on top in a descending sort too.
    if (a.dir != b.dir)
      return a.dir;
    int result = a.value < b.value ? -1 : (a.value > b.value ? 1 : 0);
    if (result == 0 && byType)
      result = rows[a.index].typeName.compare(rows[b.index].typeName, Qt::CaseInsensitive);
    if (result == 0)
      result = a.name.compare(b.name);
    if (result == 0)
      result = rows[a.index].name.compare(rows[b.index].name);
    // The index makes this a strict total order: two different rows never compare equal, and the
    // unstable sorts below give one fixed result.
    if (result == 0)
      result = a.index - b.index;
    return down ? result > 0 : result < 0;
  };
  std::vector<int> order;
  order.reserve(keys.size());
  head = std::min(head, keys.size());
  // Head and sorted rest join into the same result as the full sort below. The comparison still
  // reads rows after onHead returns, so onHead must not move or resize them.
  if (head > 0 && onHead) {
    // The smallest head keys, in order; everything after them is no smaller.
    std::partial_sort(keys.begin(), keys.begin() + qsizetype(head), keys.end(), less);
    for (size_t at = 0; at < head; ++at)
      order.push_back(keys[at].index);
    onHead(order);
    std::sort(keys.begin() + qsizetype(head), keys.end(), less);
    for (size_t at = head; at < keys.size(); ++at)
      order.push_back(keys[at].index);
    return order;
  }
  std::sort(keys.begin(), keys.end(), less);
  for (const Key& key : keys)
    order.push_back(key.index);
  return order;
}

void FolderSort::Reorder(QVector<FolderEntry>& rows, const std::vector<int>& order) {
  // order must be a permutation, or a walk might never get back to its start. With rows A, B, C
  // and order {2, 0, 1}, A is set aside, C moves to row 0, B to row 2, and A lands in row 1,
  // giving C, A, B.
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

void FolderSort::Apply(QVector<FolderEntry>& rows) const { Reorder(rows, Order(rows)); }
