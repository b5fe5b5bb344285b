#include "archivedriver/ArcListRules.h"

#include "archivedriver/ArchiveItem.h"
#include "core/DateTimeFormat.h"

namespace {

int Sign(qint64 v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

int CompareText(const QString& a, const QString& b) { return Sign(a.compare(b, Qt::CaseInsensitive)); }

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
  while (folder.startsWith(QLatin1Char('\\'))) folder.remove(0, 1);
  return folder;
}

QString TArcListRules::SizeText(quint32 size) {
  const quint64 kb = (quint64(size) + 512) / 1024;
  QString digits = QString::number(kb);
  for (int i = int(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(','));
  return digits + QStringLiteral("KB");
}

QString TArcListRules::RatioText(int ratio) {
  if (ratio == 0) return QStringLiteral(" ");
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

int TArcListRules::Compare(const TArchiveItem& a, const TArchiveItem& b, int column, bool ascending) {
  int r = 0;
  switch (column) {
    case colName: r = CompareText(a.Name(), b.Name()); break;
    case colFolder: r = CompareText(FolderKey(a), FolderKey(b)); break;
    case colSize: r = Sign(qint64(a.Size()) - qint64(b.Size())); break;
    case colType: r = CompareText(a.TypeName(), b.TypeName()); break;
    // The record's time to the second orders as its "yyyymmddhhnnss" text does.
    case colTime: r = Sign(qint64(a.FileTime() / 10000000) - qint64(b.FileTime() / 10000000)); break;
    case colRatio: r = Sign(b.Ratio() - a.Ratio()); break;
    default: r = CompareText(a.FileName(), b.FileName()); break;
  }
  if (r == 0) r = CompareText(a.Name(), b.Name());
  if (r == 0) r = CompareText(FolderKey(a), FolderKey(b));
  return ascending ? r : -r;
}
