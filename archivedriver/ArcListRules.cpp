#include "archivedriver/ArcListRules.h"

#include "archivedriver/ArchiveItem.h"
#include "core/DateTimeFormat.h"

#include <algorithm>

namespace {

int Sign(qint64 v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// An empty folder is replaced by the highest character, so top-level
// entries come after every folder.
QString FolderKey(const TArchiveItem& item) {
  const QString path = item.Path();
  return path.isEmpty() ? QString(QChar(0xFFFF)) : path;
}

}  // namespace

QString TArcListRules::FolderText(const TArchiveItem& item) {
  QString folder = item.Path();
  folder.replace(QLatin1Char('/'), QLatin1Char('\\'));
  while (folder.startsWith(QLatin1Char('\\')))
    folder.remove(0, 1);
  return folder;
}

QString TArcListRules::SizeText(quint32 size) {
  const quint64 kb = (quint64(size) + 512) / 1024;
  QString digits = QString::number(kb);
  for (int i = int(digits.size()) - 3; i > 0; i -= 3)
    digits.insert(i, QLatin1Char(','));
  return digits + QStringLiteral("KB");
}

QString TArcListRules::RatioText(int ratio) {
  if (ratio == 0)
    return QStringLiteral(" ");
  return QStringLiteral("%1%").arg((1005 - ratio) / 10);
}

QString TArcListRules::TimeText(const TArchiveItem& item) { return DateTimeToStr(item.DateTime()); }

QString TArcListRules::Text(const TArchiveItem& item, int column) {
  switch (column) {
    case colName: return item.Name();
    case colFolder: return FolderText(item);
    case colSize: return SizeText(item.Size());
    case colType: return item.TypeName();
    case colTime: return TimeText(item);
    case colRatio: return RatioText(item.Ratio());
    default: return QString();
  }
}

void TArcListRules::Sort(std::vector<TArchiveItem*>& items, int column, bool ascending) {
  // Text compares without regard to case (folded once per row); ties go by
  // name, then by folder; a larger ratio comes first, so the shown
  // percentage grows; the record's time to the second orders as its
  // "yyyymmddhhnnss" text would.
  struct Row {
    TArchiveItem* item;
    QString text;
    qint64 number = 0;
    QString name;
    QString folder;
  };
  std::vector<Row> rows;
  rows.reserve(items.size());
  const bool numeric = column == colSize || column == colTime || column == colRatio;
  for (TArchiveItem* item : items) {
    Row row{item, {}, 0, item->Name().toCaseFolded(), FolderKey(*item).toCaseFolded()};
    switch (column) {
      case colName: row.text = row.name; break;
      case colFolder: row.text = row.folder; break;
      case colSize: row.number = item->Size(); break;
      case colType: row.text = item->TypeName().toCaseFolded(); break;
      case colTime: row.number = qint64(item->FileTime() / 10000000); break;
      case colRatio: row.number = -item->Ratio(); break;
      default: row.text = item->FileName().toCaseFolded(); break;
    }
    rows.push_back(std::move(row));
  }
  std::stable_sort(rows.begin(), rows.end(), [numeric, ascending](const Row& a, const Row& b) {
    int r = numeric ? Sign(a.number - b.number) : Sign(a.text.compare(b.text));
    if (r == 0)
      r = Sign(a.name.compare(b.name));
    if (r == 0)
      r = Sign(a.folder.compare(b.folder));
    return ascending ? r < 0 : r > 0;
  });
  for (size_t i = 0; i < rows.size(); ++i)
    items[i] = rows[i].item;
}
