#include "platform/shell/Trash.h"

#include "platform/CheckedFileWriter.h"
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

dev_t DeviceOf(const QString& path) {
  struct stat st;
  return lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : dev_t(-1);
}

// The mount point holding path: the highest folder on the same device.
QString TopDir(const QString& path) {
  const dev_t device = DeviceOf(path);
  QString top = QFileInfo(path).absolutePath();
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
  const bool existed = QFileInfo(trashDir).isDir();
  if (!QDir().mkpath(trashDir + QStringLiteral("/files")) || !QDir().mkpath(trashDir + QStringLiteral("/info")))
    return false;
  if (!existed)
    chmod(QFile::encodeName(trashDir).constData(), 0700);
  return true;
}

QString ErrorText(int error) {
  return QString::fromLocal8Bit(strerror(error));
}

}  // namespace

QString Trash::TrashDirFor(const QString& path) {
  const QString home = QFileInfo(ShellNamespace::TrashFilesPath()).absolutePath();
  // The data folder holding the home trash tells its device.
  const QString data = QFileInfo(home).absolutePath();
  QDir().mkpath(data);
  if (DeviceOf(path) == DeviceOf(data))
    return home;
  const QString top = TopDir(path);
  // $topdir/.Trash/$uid is used only when .Trash is a sticky folder and no link.
  const QString shared = top + QStringLiteral("/.Trash");
  struct stat st;
  if (lstat(QFile::encodeName(shared).constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX))
    return shared + QLatin1Char('/') + QString::number(getuid());
  return top + QStringLiteral("/.Trash-") + QString::number(getuid());
}

QByteArray Trash::InfoText(const QString& originalPath, const QDateTime& deleted) {
  QByteArray text = "[Trash Info]\nPath=";
  text += QUrl::toPercentEncoding(originalPath, "/");
  text += "\nDeletionDate=" + deleted.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1() + '\n';
  return text;
}

bool Trash::MoveToTrash(const QString& path, QString* errorText) {
  const QFileInfo source(path);
  if (!source.exists() && !source.isSymLink()) {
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
  const QString recorded = homeTrash ? absolute : QDir(TopDir(path)).relativeFilePath(absolute);
  const QByteArray info = InfoText(recorded, QDateTime::currentDateTime());
  const QString base = source.fileName();
  for (int n = 1; n < 10000; ++n) {
    const QString name = n == 1 ? base : base + QLatin1Char('.') + QString::number(n);
    const QString infoPath = trashDir + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo");
    // Keep claims the name: another program trashing the same name at once takes the next.
    CheckedFileWriter writer(QFile::encodeName(infoPath), CheckedFileWriter::Existing::Keep);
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
    unlink(QFile::encodeName(infoPath).constData());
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
