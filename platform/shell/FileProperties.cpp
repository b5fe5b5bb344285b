/*
 * Gathers what is known of one path in a single synchronous pass: names come from the path, type,
 * times, mode and owners from one statx call. A file is then finished, while a folder is walked to
 * its full depth to add up sizes and counts, so the cost grows with the tree. Callers look at ok
 * first: when it is false, only name, location and errorText are filled.
 */
#include "platform/shell/FileProperties.h"

#include "platform/FileName.h"

#include "platform/shell/FolderEntry.h"
#include "platform/shell/FolderSort.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

namespace {

QDateTime FromTimestamp(const struct statx_timestamp& time) {
  return QDateTime::fromMSecsSinceEpoch(qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000);
}

// The first letter tests 0400 and the last 0001, so mode 0644 gives "rw-r--r--".
QString PermissionText(mode_t mode) {
  static const char letters[] = "rwxrwxrwx";
  QString text(9, QLatin1Char('-'));
  for (int bit = 0; bit < 9; ++bit)
    if (mode & (1u << (8 - bit)))
      text[bit] = QLatin1Char(letters[bit]);
  return text;
}

}  // namespace

FileProperties FileProperties::Read(const QString& path) {
  FileProperties props;
  const QFileInfo info(path);
  // A path such as "/" has no last component, so the path itself serves as the name.
  props.name = info.fileName().isEmpty() ? path : info.fileName();
  props.location = info.absolutePath();
  struct statx st;
  // Flags of 0 follow a link: type, size, times and owners are the target's, while the name stays
  // the link's.
  if (statx(AT_FDCWD, FileName::Encode(path).constData(), 0, STATX_ALL, &st) != 0) {
    props.errorText = QString::fromLocal8Bit(strerror(errno));
    return props;
  }
  props.ok = true;
  props.isDir = S_ISDIR(st.stx_mode);
  FolderEntry entry;
  entry.name = props.name;
  entry.isDir = props.isDir;
  props.typeName = FolderEntryTypeName(entry);
  props.modified = FromTimestamp(st.stx_mtime);
  props.accessed = FromTimestamp(st.stx_atime);
  if (st.stx_mask & STATX_BTIME)
    props.created = FromTimestamp(st.stx_btime);
  props.permissions = PermissionText(st.stx_mode);
  // An id without an account entry is shown as its number.
  if (const passwd* user = getpwuid(st.stx_uid))
    props.owner = QString::fromLocal8Bit(user->pw_name);
  else
    props.owner = QString::number(st.stx_uid);
  if (const ::group* grp = getgrgid(st.stx_gid))
    props.group = QString::fromLocal8Bit(grp->gr_name);
  else
    props.group = QString::number(st.stx_gid);
  if (!props.isDir) {
    props.size = qint64(st.stx_size);
    return props;
  }
  QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    const QFileInfo child = it.fileInfo();
    // isDir follows links, so a link to a folder needs the second test; it counts as a file, adds
    // no size and is not descended into.
    if (child.isDir() && !child.isSymLink()) {
      ++props.folderCount;
    } else {
      ++props.fileCount;
      if (!child.isSymLink())
        props.size += child.size();
    }
  }
  return props;
}
