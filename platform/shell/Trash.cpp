/*
 * Moves files into the trash of their own device and lists, restores and forgets what lies there.
 * MoveToTrash picks a trash with TrashDirFor, writes the info file and then renames the file into
 * files/; Restore renames first and drops the info file last. Items, ItemAt and Contents all start
 * from TrashDirs, and ReadInfo turns one info file into an item. An info file and its file are
 * tied only by their common name.
 */
#include "platform/shell/Trash.h"

#include "platform/CheckedFileWriter.h"
#include "platform/FileName.h"
#include "platform/MountTable.h"
#include "platform/RegularFile.h"
#include "platform/shell/FileOperations.h"
#include "platform/shell/ShellNamespace.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Which volumes' own trashes count (all when empty).
std::function<bool(const QString&)> gVolumeFilter;

// Uses lstat, so a symbolic link counts by where it lies itself, not by its target; -1 means the
// path could not be read.
dev_t DeviceOf(const QString& path) {
  struct stat st;
  return lstat(FileName::Encode(path).constData(), &st) == 0 ? st.st_dev : dev_t(-1);
}

// The mount point holding path: the highest folder on the same device.
QString TopDir(const QString& path) {
  const dev_t device = DeviceOf(path);
  QString top = QFileInfo(path).absolutePath();
  // With a volume mounted at /mnt/usb, /mnt/usb/docs/a.txt starts at /mnt/usb/docs, climbs to
  // /mnt/usb and stops, since /mnt is on another device.
  while (top != QLatin1String("/")) {
    const QString up = QFileInfo(top).absolutePath();
    if (DeviceOf(up) != device)
      break;
    top = up;
  }
  return top;
}

// A trash we make is the user's alone: others must not read what was thrown away.
bool MakeFolders(const QString& trashDir) {
  // Asked before mkpath creates anything: only a folder made here gets mode 0700, an existing one
  // keeps its mode.
  const bool existed = QFileInfo(trashDir).isDir();
  if (!QDir().mkpath(trashDir + QStringLiteral("/files")) || !QDir().mkpath(trashDir + QStringLiteral("/info")))
    return false;
  if (!existed)
    chmod(FileName::Encode(trashDir).constData(), 0700);
  return true;
}

QString ErrorText(int error) {
  switch (error) {
    case ENOSPC: return QStringLiteral("ディスクの空き容量が不足しています。");
    case EROFS: return QStringLiteral("書き込みが禁止されたドライブです。");
    case EACCES:
    case EPERM: return QStringLiteral("アクセスが拒否されました。");
    default: return QString::fromLocal8Bit(strerror(error));
  }
}

QString HomeTrashDir() { return QFileInfo(ShellNamespace::TrashFilesPath()).absolutePath(); }

// The folder a top-folder trash's relative paths start from.
QString TopOfTrash(const QString& trashDir) {
  // Both /mnt/usb/.Trash/1000 and /mnt/usb/.Trash-1000 give /mnt/usb; the shared form lies one
  // level deeper.
  const QString parent = QFileInfo(trashDir).absolutePath();
  return QFileInfo(parent).fileName() == QLatin1String(".Trash") ? QFileInfo(parent).absolutePath() : parent;
}

// Gives nothing without a readable info file that names a path. A missing or malformed date does
// not drop the item; deleted is then invalid.
std::optional<TrashedItem> ReadInfo(const QString& trashDir, const QString& name) {
  TrashedItem item;
  item.filePath = trashDir + QStringLiteral("/files/") + name;
  item.infoPath = trashDir + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo");
  // An info file is a few lines; anything else in its place is skipped.
  const RegularFileRead read = ReadRegularFile(item.infoPath, 64 * 1024);
  if (read.result != RegularFileRead::Read || !read.data.startsWith("[Trash Info]"))
    return std::nullopt;
  for (const QByteArray& line : read.data.split('\n')) {
    const QByteArray trimmed = line.trimmed();
    if (trimmed.startsWith("Path="))
      item.originalPath = FileName::Decode(QByteArray::fromPercentEncoding(trimmed.mid(5)));
    else if (trimmed.startsWith("DeletionDate="))
      item.deleted = QDateTime::fromString(QString::fromLatin1(trimmed.mid(13)), Qt::ISODate);
  }
  if (item.originalPath.isEmpty())
    return std::nullopt;
  // In /mnt/usb/.Trash-1000 the record docs/a.txt becomes /mnt/usb/docs/a.txt. cleanPath also
  // removes the double slash that a top folder of / brings.
  if (!item.originalPath.startsWith(QLatin1Char('/')))
    item.originalPath = QDir::cleanPath(TopOfTrash(trashDir) + QLatin1Char('/') + item.originalPath);
  return item;
}

}  // namespace

QString Trash::TrashDirFor(const QString& path) {
  const QString home = QFileInfo(ShellNamespace::TrashFilesPath()).absolutePath();
  // The data folder holding the home trash tells its device.
  const QString data = QFileInfo(home).absolutePath();
  // The data folder may not exist yet on first use, and DeviceOf could then not tell its device.
  QDir().mkpath(data);
  if (DeviceOf(path) == DeviceOf(data))
    return home;
  const QString top = TopDir(path);
  // $topdir/.Trash/$uid is used only when .Trash is a sticky folder and no link.
  const QString shared = top + QStringLiteral("/.Trash");
  struct stat st;
  if (lstat(FileName::Encode(shared).constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX))
    return shared + QLatin1Char('/') + QString::number(getuid());
  return top + QStringLiteral("/.Trash-") + QString::number(getuid());
}

QByteArray Trash::InfoText(const QString& originalPath, const QDateTime& deleted) {
  QByteArray text = "[Trash Info]\nPath=";
  // Slashes stay as they are and a newline in a name is escaped, so it cannot break the line
  // format: "docs/a b.txt" becomes "docs/a%20b.txt".
  text += FileName::Encode(originalPath).toPercentEncoding("/");
  text += "\nDeletionDate=" + deleted.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1() + '\n';
  return text;
}

bool Trash::MoveToTrash(const QString& path, QString* errorText) {
  const QFileInfo source(path);
  struct stat st;
  // An exists check would follow links; with lstat a link whose target is gone can still be
  // trashed.
  if (lstat(FileName::Encode(path).constData(), &st) != 0) {
    if (errorText)
      *errorText = QStringLiteral("ファイルが見つかりません。");
    return false;
  }
  const QString trashDir = TrashDirFor(path);
  if (!MakeFolders(trashDir)) {
    if (errorText)
      *errorText = QStringLiteral("ごみ箱のフォルダを作成できません。");
    return false;
  }
  // The home trash records absolute paths, a top-folder trash relative ones.
  const bool homeTrash = trashDir == QFileInfo(ShellNamespace::TrashFilesPath()).absolutePath();
  const QString absolute = source.absoluteFilePath();
  // For /mnt/usb/docs/a.txt the record is docs/a.txt, which stays right when the volume is mounted
  // elsewhere later.
  const QString recorded = homeTrash ? absolute : QDir(TopDir(path)).relativeFilePath(absolute);
  const QByteArray info = InfoText(recorded, QDateTime::currentDateTime());
  const QString base = source.fileName();
  // The names tried are a.txt, a.txt.2, a.txt.3 and so on. Only a taken name, in info/ or in
  // files/, leads to the next one; any other error ends the attempt.
  for (int n = 1; n < 10000; ++n) {
    const QString name = n == 1 ? base : base + QLatin1Char('.') + QString::number(n);
    const QString infoPath = trashDir + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo");
    // Keep claims the name: another program trashing the same name at once takes the next.
    CheckedFileWriter writer(FileName::Encode(infoPath), CheckedFileWriter::Existing::Keep);
    if (!(writer.Open(0600) && writer.Write(info) && writer.Commit())) {
      if (writer.error() == EEXIST)
        continue;
      if (errorText)
        *errorText = ErrorText(writer.error());
      return false;
    }
    const QString target = trashDir + QStringLiteral("/files/") + name;
    const int error = FileOperations::RenameNoReplace(absolute, target);
    if (error == 0)
      return true;
    // Gives the claimed name back, or an info file without its file would stay behind. EEXIST here
    // means that files/ holds something of this name that had no info file.
    unlink(FileName::Encode(infoPath).constData());
    if (error == EEXIST)
      continue;
    if (errorText)
      *errorText = ErrorText(error);
    return false;
  }
  if (errorText)
    *errorText = QStringLiteral("ごみ箱に空きの名前がありません。");
  return false;
}

void Trash::SetVolumeFilter(std::function<bool(const QString& rootPath)> accept) { gVolumeFilter = std::move(accept); }

QStringList Trash::TrashDirs() {
  QStringList dirs;
  if (QFileInfo(HomeTrashDir()).isDir())
    dirs.append(HomeTrashDir());
  const QString uid = QString::number(getuid());
  // Every mount, not only the drives offered: any of them may hold a trash.
  for (const Volume& volume : MountTable::Read()) {
    if (gVolumeFilter && !gVolumeFilter(volume.rootPath))
      continue;
    // The root becomes an empty prefix, which gives /.Trash-1000 and not //.Trash-1000.
    const QString top = volume.rootPath == QLatin1String("/") ? QString() : volume.rootPath;
    for (const QString& dir : {top + QStringLiteral("/.Trash/") + uid, top + QStringLiteral("/.Trash-") + uid}) {
      struct stat st;
      // A trash of ours is a real folder, never a link someone planted.
      if (!dirs.contains(dir) && lstat(FileName::Encode(dir).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
          st.st_uid == getuid())
        dirs.append(dir);
    }
  }
  return dirs;
}

// Starts from files/, so an info file whose file is gone yields no item, and a file without a
// usable info file is left out.
QList<TrashedItem> Trash::Items() {
  QList<TrashedItem> items;
  for (const QString& dir : TrashDirs()) {
    const QStringList names =
        QDir(dir + QStringLiteral("/files"))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names)
      if (std::optional<TrashedItem> item = ReadInfo(dir, name))
        items.append(*item);
  }
  return items;
}

// Accepts only a direct entry of files/ in a listed trash. For files/dir/a.txt the parent is dir,
// so things inside a trashed folder give nothing, and IsInTrash is false for them.
std::optional<TrashedItem> Trash::ItemAt(const QString& filePath) {
  const QFileInfo file(filePath);
  const QString files = file.absolutePath();
  if (QFileInfo(files).fileName() != QLatin1String("files"))
    return std::nullopt;
  const QString trashDir = QFileInfo(files).absolutePath();
  if (!TrashDirs().contains(trashDir))
    return std::nullopt;
  return ReadInfo(trashDir, file.fileName());
}

bool Trash::IsInTrash(const QString& path) { return ItemAt(path).has_value(); }

bool Trash::Restore(const TrashedItem& item, QString* restoredPath, QString* errorText) {
  const auto fail = [&](const QString& why) {
    if (errorText)
      *errorText = why;
    return false;
  };
  const QFileInfo original(item.originalPath);
  const QString folder = original.absolutePath();
  if (!QDir().mkpath(folder)) {
    const QFileInfo existing(folder);
    return fail(existing.exists() && !existing.isDir() ? QStringLiteral("元のフォルダと同じ名前のファイルがあります。")
                                                       : ErrorText(errno ? errno : EACCES));
  }
  // Each round asks FreeName again, since its answer may be out of date by the time of the rename;
  // the bound keeps this from going on for ever.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QString target = folder + QLatin1Char('/') + FileOperations::FreeName(folder, original.fileName());
    const int error = FileOperations::RenameNoReplace(item.filePath, target);
    if (error == EEXIST)
      continue;  // taken between choosing the name and the rename
    if (error == EXDEV)
      return fail(QStringLiteral("元の場所が別のドライブに移っています。"));
    if (error != 0)
      return fail(ErrorText(error));
    // Dropped only after the rename has worked: without its info file a failed item would vanish
    // from Items.
    unlink(FileName::Encode(item.infoPath).constData());
    if (restoredPath)
      *restoredPath = target;
    return true;
  }
  return fail(QStringLiteral("空いている名前が見つかりません。"));
}

// Needs no info files, so emptying also reaches what Items leaves out. Without the Hidden and
// System filters, dot files and broken links would be missed.
QStringList Trash::Contents() {
  QStringList paths;
  for (const QString& dir : TrashDirs()) {
    const QDir files(dir + QStringLiteral("/files"));
    for (const QString& name :
         files.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
      paths.append(files.filePath(name));
  }
  return paths;
}

// The info path is derived from filePath alone, so that must be a direct entry of files/:
// /mnt/usb/.Trash-1000/files/a.txt leads to info/a.txt.trashinfo beside it. A missing info file is
// no error.
void Trash::ForgetInfo(const QString& filePath) {
  const QFileInfo file(filePath);
  const QString trashDir = QFileInfo(file.absolutePath()).absolutePath();
  unlink(FileName::Encode(trashDir + QStringLiteral("/info/") + file.fileName() + QStringLiteral(".trashinfo"))
             .constData());
}
