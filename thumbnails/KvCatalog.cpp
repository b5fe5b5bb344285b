/*
 * Keeps the entry list, the file name and the record of deletions in step for one folder at a
 * time. SetFolder drives this: it saves under the old name, switches Folder and FileName, then
 * loads and prunes. GetThumbnail tries a stored entry first and turns to Maker otherwise, with Box
 * as the working picture of both ways. Save merges entries from disk back in, so removals have to
 * go through DeleteEntry, which records their keys in FDeleted.
 */
#include "thumbnails/KvCatalog.h"

#include "contents/KvExamine.h"
#include "core/Useful_R.h"
#include "platform/FileName.h"
#include "platform/KvError.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramPaths.h"
#include "platform/SystemCodec.h"
#include "thumbnails/KvThumbnail.h"
#include "thumbnails/ThumbBox.h"

#include <QDateTime>
#include <QDir>

#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Keeps the catalog file name within the 255 bytes a file name may have.
constexpr qsizetype MaxFolderPartBytes = 200;

// Holds the lock of the catalog folder while a catalog is read, merged and
// replaced (one lock file for all, so the folder holds only catalogs).
class CatalogLock {
public:
  explicit CatalogLock(const QString& dir) {
    // O_CLOEXEC matters for the lock: a program started meanwhile would inherit the descriptor and
    // keep the flock held after this object closed its own.
    fd_ = ::open(FileName::Encode(dir + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ >= 0)
      ::flock(fd_, LOCK_EX);
  }
  ~CatalogLock() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  CatalogLock(const CatalogLock&) = delete;
  CatalogLock& operator=(const CatalogLock&) = delete;

private:
  int fd_ = -1;
};

QDateTime FromFileTime(quint64 ticks) {
  // Ticks are 100 ns, so 10000 make a millisecond: 116444736010000000 leaves 10000000 after the
  // subtraction, which is 1000 ms, one second past the Unix epoch.
  return QDateTime::fromMSecsSinceEpoch(qint64((ticks - 116444736000000000ULL) / 10000), Qt::UTC);
}

}  // namespace

TKvCatalog::TKvCatalog() : Dir(ProgramPaths::Home() + QStringLiteral("Catalog/")) {
  ResizeBox();
  // Folder is read when a save happens, not now, so a save must come before Folder is switched.
  Items.OnGetHeader = [this](TCatalogItems& items) {
    items.Version = QString::fromLatin1(VersionText);
    items.Notice = QString::fromLatin1(NoticeText);
    items.Folder = Folder;
  };
  ForceDirs(Dir);
}

// Leaving the folder is what saves a changed catalog at the end.
TKvCatalog::~TKvCatalog() { SetFolder(QString()); }

void TKvCatalog::ResizeBox() {
  Box = QImage(ThumbBoxWidth, ThumbBoxHeight, QImage::Format_BGR888);
  Box.fill(Qt::white);
}

void TKvCatalog::ReadSettings(ProfileFile& ini) {
  Enabled = ini.ReadBool(QStringLiteral("Thumbnail"), QStringLiteral("Catalog"), true);
  ResizeBox();
}

quint16 TKvCatalog::Crc16(const QByteArray& bytes) {
  quint16 crc = 0xFFFF;
  for (char c : bytes) {
    crc ^= quint8(c);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) ? (crc >> 1) ^ 0x8408 : crc >> 1;
  }
  return crc;
}

QString TKvCatalog::CatalogName(const QString& folder) const {
  QString trimmed = folder;
  if (trimmed.endsWith(QLatin1Char('/')))
    trimmed.chop(1);
  const QByteArray last = FileName::Encode(trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1));
  const QString part = FileName::Decode(SystemCodec::CutToBytes(last, MaxFolderPartBytes));
  // The CRC covers the whole path as given, so folders of the same name under different parents
  // are told apart, but "/a/b" and "/a/b/" also get different names. Padding keeps it at four
  // digits: 0xA3 becomes "00A3".
  const QString crc = QStringLiteral("%1").arg(Crc16(FileName::Encode(folder)), 4, 16, QLatin1Char('0')).toUpper();
  return Dir + part + QLatin1Char('_') + crc + QStringLiteral(".kvc");
}

// Size, time and box are part of the key, as in "a.jpg/1200/900/160x120", so an entry remade for a
// changed file or another box does not count as the old one.
QString TKvCatalog::KeyOf(const TCatalogItem& item) {
  return QStringLiteral("%1/%2/%3/%4x%5")
      .arg(item.Name)
      .arg(item.Size)
      .arg(item.LastWrite)
      .arg(item.ThumbW)
      .arg(item.ThumbH);
}

void TKvCatalog::Save() {
  if (FileName.isEmpty())
    return;
  CatalogLock lock(Dir);
  // Another window may have stored thumbnails here since we loaded.
  TCatalogItems onDisk;
  // A missing or damaged file does not stop the save; whatever could be read takes part in the
  // merge.
  try {
    onDisk.LoadFromFile(FileName);
  } catch (const KvError&) {
  }
  QSet<QString> ours;
  for (int i = 0; i < Items.Count(); ++i)
    ours.insert(KeyOf(Items.Item(i)));
  for (int i = 0; i < onDisk.Count(); ++i) {
    const TCatalogItem& theirs = onDisk.Item(i);
    const QString key = KeyOf(theirs);
    // FDeleted holds back only entries from disk. One deleted here and made again under the same
    // key is in Items already and gets saved.
    if (ours.contains(key) || FDeleted.contains(key))
      continue;
    auto copy = std::make_unique<TCatalogItem>(theirs);
    Items.Append(std::move(copy));
    ours.insert(key);
  }
  Items.SaveToFile(FileName);
  // Reached only when the write succeeded; after a failure the list still counts as changed.
  Items.Modified = false;
}

void TKvCatalog::SetFolder(const QString& path) {
  if (path == Folder)
    return;
  if (Enabled && Items.Modified && !FileName.isEmpty()) {
    try {
      Save();
    } catch (const KvError&) {
    }
  }
  Folder = path;
  FileName = path.isEmpty() ? QString() : CatalogName(path);
  // Cleared after the save, which needs the old folder's deletions, and before Prune, which
  // records new ones.
  FDeleted.clear();
  if (Enabled) {
    try {
      Items.LoadFromFile(FileName);
    } catch (const KvError&) {
      // Missing or damaged: what was read before the damage is kept.
    }
    Prune();
  } else if (Items.Count() > 0) {
    Items.Clear();
  }
}

void TKvCatalog::Prune() {
  const QString folder = Folder.endsWith(QLatin1Char('/')) ? Folder : Folder + QLatin1Char('/');
  const QDateTime now = QDateTime::currentDateTime();
  // Backwards, because a deletion shifts the entries behind it.
  for (int i = Items.Count() - 1; i >= 0; --i) {
    const TCatalogItem& item = Items.Item(i);
    bool stale = !TCatalogItems::Unchanged(folder + item.Name, item);
    // Web pages change behind their shortcuts: their snapshots are made anew.
    if (!stale && item.Name.toLower().endsWith(QLatin1String(".url")))
      stale = FromFileTime(item.Added).toLocalTime().daysTo(now) > 30;
    if (stale)
      DeleteEntry(i);
  }
}

void TKvCatalog::DeleteEntry(int index) {
  // The key is taken first, while the entry still exists.
  FDeleted.insert(KeyOf(Items.Item(index)));
  Items.Delete(index);
}

// Resolves links before searching, while GetThumbnail searches for the path as it is given. A link
// that cannot be resolved counts as not found.
int TKvCatalog::FindEntry(const QString& path) {
  try {
    return Items.Find(ResolveLink(path), ThumbBoxWidth, ThumbBoxHeight);
  } catch (const KvError&) {
    return -1;
  }
}

bool TKvCatalog::LoadEntry(QImage& dest, int index, QSize& size) {
  try {
    const TCatalogItem& item = Items.Item(index);
    QImage decoded;
    // Checked before dest is touched, so a refused entry leaves the caller's tile as it was.
    if (!item.DecodeTo(decoded) || decoded.width() < ThumbBoxWidth || decoded.height() < ThumbBoxHeight)
      return false;
    Box = decoded;
    CopyWithFrame(dest, Box);
    size = QSize(item.SourceWidth, item.SourceHeight);
    return true;
  } catch (...) {
    return false;
  }
}

bool TKvCatalog::GetThumbnail(QImage& dest, const QString& path, QSize& size) {
  if (!Maker)
    return false;
  const int found = Items.Find(path, ThumbBoxWidth, ThumbBoxHeight);
  if (found >= 0) {
    if (LoadEntry(dest, found, size))
      return true;
    // A damaged entry would be found first again on every visit, and the
    // one made now stored beside it each time.
    DeleteEntry(found);
  }
  Maker->BoxWidth = ThumbBoxWidth;
  Maker->BoxHeight = ThumbBoxHeight;
  // LoadEntry may have left a larger decoded picture in Box, and the thumbnail size may have
  // changed since; the maker gets a box of exactly the current size.
  if (Box.size() != QSize(ThumbBoxWidth, ThumbBoxHeight))
    ResizeBox();
  if (!Maker->MakeThumbnail(Box, path))
    return false;
  CopyWithFrame(dest, Box);
  size = QSize(Maker->SourceWidth, Maker->SourceHeight);
  if (!Enabled || !Maker->Examine)
    return true;
  bool keep = false;
  switch (Maker->Examine->Classify(path)) {
    // An image that fits the box both ways is shown but not stored: for a 160x120 box, 160x121 is
    // kept and 160x120 is not.
    case ckImage: keep = Maker->SourceWidth > ThumbBoxWidth || Maker->SourceHeight > ThumbBoxHeight; break;
    case ckMedia: keep = Maker->SourceWidth >= 1 && Maker->SourceHeight >= 1; break;
    case ckHtml: keep = true; break;
    default: break;
  }
  // A file gone since it was made still shows; there is just nothing to keep.
  try {
    if (keep)
      Items.Add(path, Maker->SourceWidth, Maker->SourceHeight, Box);
  } catch (const KvError&) {
  }
  return true;
}

void TKvCatalog::CopyWithFrame(QImage& dest, const QImage& src) const {
  const int w = ThumbBoxWidth, h = ThumbBoxHeight;
  if (dest.format() != QImage::Format_BGR888)
    dest = dest.convertToFormat(QImage::Format_BGR888);
  const QImage source = src.format() == QImage::Format_BGR888 ? src : src.convertToFormat(QImage::Format_BGR888);
  // The picture lands at columns 1 to w and rows 1 to h, hence the extra pixel each way. A tile
  // that is too small is left without the picture, and the caller is not told.
  if (dest.width() < w + 1 || dest.height() < h + 1 || source.width() < w || source.height() < h)
    return;
  for (int r = 0; r < h; ++r)
    std::memcpy(dest.scanLine(r + 1) + 3, source.constScanLine(r), size_t(3) * w);
}
