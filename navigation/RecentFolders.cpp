#include "navigation/RecentFolders.h"

#include "platform/CheckedFileWriter.h"
#include "platform/SystemCodec.h"

#include <QFile>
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
  if (Items.size() > kMaxCount)
    Items.removeAt(kMaxCount);
}

QStringList TRecentFolders::SubFolders(const QString& prefix, int max) {
  QStringList kept;
  for (qsizetype i = 0; i < Items.size() && kept.size() < max;) {
    const QString& entry = Items[i];
    if (entry.startsWith(prefix) && entry.size() > prefix.size()) {
      if (!QFileInfo(entry).isDir()) {
        Items.removeAt(i);
        continue;
      }
      kept.append(entry.mid(prefix.size()));
    }
    ++i;
  }
  return kept;
}

bool TRecentFolders::LoadFrom(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    return false;
  QStringList items;
  for (QByteArray line : file.readAll().split('\n')) {
    if (line.endsWith('\r'))
      line.chop(1);
    items.append(SystemCodec::Decode(line));
  }
  if (!items.isEmpty() && items.last().isEmpty())
    items.removeLast();  // the last line's end
  Items = items;
  return true;
}

bool TRecentFolders::SaveTo(const QString& fileName) const {
  QByteArray text;
  for (const QString& item : Items)
    text += SystemCodec::Encode(item) + "\r\n";
  return CheckedFileWriter::Save(fileName, text);
}
