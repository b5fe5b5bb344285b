/*
 * Keeps the list of recent folders, answers which of them lie below a given one, and reads and
 * writes the list as a text file. Items is the only state, and its order is the order of use.
 */
#include "navigation/RecentFolders.h"

#include "platform/CheckedFileWriter.h"
#include "platform/RegularFile.h"
#include "platform/SystemCodec.h"

#include <QFileInfo>

void TRecentFolders::Visit(const QString& folder) {
  if (!Items.isEmpty() && Items.first().isEmpty())
    Items.removeFirst();
  qsizetype at = -1;
  for (qsizetype i = 0; i < Items.size() && at < 0; ++i)
    if (Items[i].compare(folder, Qt::CaseInsensitive) == 0)
      at = i;
  if (at >= 0) {
    Items.move(at, 0);
    return;
  }
  Items.prepend(folder);
  // The list has grown by one, so from 500 entries it reaches 501 and removing index 500 is
  // enough.
  if (Items.size() > kMaxCount)
    Items.removeAt(kMaxCount);
}

QStringList TRecentFolders::SubFolders(const QString& prefix, int max) {
  QStringList kept;
  // One pass that copies what stays: removing in place is quadratic.
  QStringList remaining;
  remaining.reserve(Items.size());
  bool removed = false;
  for (const QString& entry : std::as_const(Items)) {
    // For "/a/" the entry "/a/b/c" gives "b/c", and "/a/" itself is passed over. Once max entries
    // are kept, the rest are copied without a look at the disk, so folders that have gone can
    // remain among them.
    if (kept.size() < max && entry.startsWith(prefix) && entry.size() > prefix.size()) {
      if (!QFileInfo(entry).isDir()) {
        removed = true;
        continue;
      }
      kept.append(entry.mid(prefix.size()));
    }
    remaining.append(entry);
  }
  if (removed)
    Items = std::move(remaining);
  return kept;
}

bool TRecentFolders::LoadFrom(const QString& fileName) {
  // Room for the entries kept, each a full path with its line end; the rest is never used.
  constexpr qint64 kMaxBytes = qint64(kMaxCount) * (4096 + 2);
  const RegularFileRead file = ReadRegularFilePrefix(fileName, kMaxBytes);
  // A failed read leaves Items untouched.
  if (file.result != RegularFileRead::Read)
    return false;
  const QByteArray& bytes = file.data;
  QStringList items;
  qsizetype start = 0;
  while (start < bytes.size() && items.size() < kMaxCount) {
    qsizetype end = bytes.indexOf('\n', start);
    // The last line counts even without a line end.
    if (end < 0)
      end = bytes.size();
    QByteArrayView line(bytes.constData() + start, end - start);
    if (line.endsWith('\r'))
      line.chop(1);
    items.append(SystemCodec::Decode(line));
    start = end + 1;
  }
  // Replaced only after the whole text is split. A blank line has become an empty entry, which
  // Visit drops if it stands at the front.
  Items = items;
  return true;
}

bool TRecentFolders::SaveTo(const QString& fileName) const {
  QByteArray text;
  for (const QString& item : Items)
    text += SystemCodec::Encode(item) + "\r\n";
  return CheckedFileWriter::Save(fileName, text);
}
