#include "platform/shell/FileOperations.h"

#include "platform/shell/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString Reason(int error) {
  return QString::fromLocal8Bit(strerror(error));
}

QString Failure(const QString& path, const QString& reason) {
  return QFileInfo(path).fileName() + QStringLiteral(": ") + reason;
}

bool RemoveTree(const QString& path) {
  const QFileInfo info(path);
  if (info.isDir() && !info.isSymLink())
    return QDir(path).removeRecursively();
  return QFile::remove(path);
}

// Copies a file, a link or a whole folder; target must not exist. On
// failure the partial copy is removed and reason says why.
bool CopyTree(const QString& source, const QString& target, QString* reason) {
  const QFileInfo info(source);
  if (info.isSymLink()) {
    if (symlink(QFile::encodeName(info.symLinkTarget()).constData(), QFile::encodeName(target).constData()) == 0)
      return true;
    *reason = Reason(errno);
    return false;
  }
  if (!info.isDir()) {
    QFile file(source);
    if (!file.copy(target)) {
      *reason = file.errorString();
      QFile::remove(target);
      return false;
    }
    QFile copy(target);
    if (copy.open(QIODevice::ReadWrite))
      copy.setFileTime(info.lastModified(), QFileDevice::FileModificationTime);
    return true;
  }
  if (mkdir(QFile::encodeName(target).constData(), 0700) != 0) {
    *reason = Reason(errno);
    return false;
  }
  const QStringList names =
      QDir(source).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString& name : names) {
    if (!CopyTree(source + QLatin1Char('/') + name, target + QLatin1Char('/') + name, reason)) {
      QDir(target).removeRecursively();
      return false;
    }
  }
  QFile::setPermissions(target, QFile::permissions(source));
  return true;
}

bool Inside(const QString& folder, const QString& tree) {
  return folder == tree || folder.startsWith(tree + QLatin1Char('/'));
}

}  // namespace

int FileOperations::RenameNoReplace(const QString& from, const QString& to) {
  const QByteArray source = QFile::encodeName(from);
  const QByteArray target = QFile::encodeName(to);
  if (renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS)
    return errno;
  // File systems without the flag: link() refuses an existing target too.
  struct stat st;
  if (lstat(source.constData(), &st) == 0 && !S_ISDIR(st.st_mode)) {
    if (link(source.constData(), target.constData()) != 0)
      return errno;
    return unlink(source.constData()) == 0 ? 0 : errno;
  }
  if (lstat(target.constData(), &st) == 0)
    return EEXIST;
  return rename(source.constData(), target.constData()) == 0 ? 0 : errno;
}

QString FileOperations::FreeName(const QString& folder, const QString& name) {
  const QDir dir(folder);
  if (!QFileInfo::exists(dir.filePath(name)) && !QFileInfo(dir.filePath(name)).isSymLink())
    return name;
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  const bool hasExtension = dot > 0 && !QFileInfo(dir.filePath(name)).isDir();
  const QString base = hasExtension ? name.left(dot) : name;
  const QString extension = hasExtension ? name.mid(dot) : QString();
  for (int n = 2;; ++n) {
    const QString candidate = base + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')') + extension;
    if (!QFileInfo::exists(dir.filePath(candidate)) && !QFileInfo(dir.filePath(candidate)).isSymLink())
      return candidate;
  }
}

QString FileOperations::FailureText(const QString& firstLine, const QStringList& failed) {
  return firstLine + QStringLiteral("\n\n") + failed.join(QLatin1Char('\n'));
}

FileOperations::Outcome FileOperations::Paste(const QStringList& sources, const QString& folder, bool cut) {
  Outcome outcome;
  const QString destination = QDir::cleanPath(folder);
  if (!QFileInfo(destination).isDir()) {
    for (const QString& source : sources)
      outcome.failed.append(Failure(source, QStringLiteral("貼り付け先のフォルダがありません。")));
    return outcome;
  }
  for (const QString& raw : sources) {
    const QString source = QDir::cleanPath(raw);
    const QFileInfo info(source);
    if (!info.exists() && !info.isSymLink()) {
      outcome.failed.append(Failure(source, QStringLiteral("ファイルが見つかりません。")));
      continue;
    }
    if (info.isDir() && !info.isSymLink() && Inside(destination, source)) {
      outcome.failed.append(Failure(source, QStringLiteral("フォルダをそれ自身の中に貼り付けることはできません。")));
      continue;
    }
    if (cut && info.absolutePath() == destination) {
      outcome.done.append(source);
      continue;
    }
    const QString target = destination + QLatin1Char('/') + FreeName(destination, info.fileName());
    if (cut) {
      const int error = RenameNoReplace(source, target);
      if (error == 0) {
        outcome.done.append(target);
        continue;
      }
      if (error != EXDEV) {
        outcome.failed.append(Failure(source, Reason(error)));
        continue;
      }
    }
    // Copy, or a move across devices: the source goes only once the copy is whole.
    QString reason;
    if (!CopyTree(source, target, &reason)) {
      outcome.failed.append(Failure(source, reason));
      continue;
    }
    if (cut && !RemoveTree(source)) {
      outcome.failed.append(Failure(source, QStringLiteral("コピーしましたが、元のファイルを削除できません。")));
      continue;
    }
    outcome.done.append(target);
  }
  return outcome;
}

FileOperations::Outcome FileOperations::MoveToTrash(const QStringList& paths) {
  Outcome outcome;
  for (const QString& path : paths) {
    QString reason;
    if (Trash::MoveToTrash(path, &reason))
      outcome.done.append(path);
    else
      outcome.failed.append(Failure(path, reason));
  }
  return outcome;
}

FileOperations::Outcome FileOperations::Delete(const QStringList& paths) {
  Outcome outcome;
  for (const QString& path : paths) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
      outcome.failed.append(Failure(path, QStringLiteral("ファイルが見つかりません。")));
    else if (RemoveTree(path))
      outcome.done.append(path);
    else
      outcome.failed.append(Failure(path, QStringLiteral("削除できません。")));
  }
  return outcome;
}

bool FileOperations::Rename(const QString& path, const QString& newName, QString* errorText) {
  auto fail = [errorText](const QString& text) {
    if (errorText)
      *errorText = text;
    return false;
  };
  const QFileInfo info(path);
  if (newName == info.fileName())
    return true;
  if (newName.trimmed().isEmpty() || newName == QLatin1String(".") || newName == QLatin1String("..") ||
      newName.contains(QLatin1Char('/')) || newName.contains(QChar(0)))
    return fail(QStringLiteral("ファイル名に使えない名前です。"));
  const QString target = info.absolutePath() + QLatin1Char('/') + newName;
  const int error = RenameNoReplace(path, target);
  if (error == EEXIST)
    return fail(QStringLiteral("同じ名前のファイルが既にあります。"));
  if (error != 0)
    return fail(Reason(error));
  return true;
}
