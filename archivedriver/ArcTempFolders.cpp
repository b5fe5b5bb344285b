#include "archivedriver/ArcTempFolders.h"

#include "core/Useful_R.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace {
bool Ours(const QFileInfo& info) { return !info.isSymLink() && info.isDir() && info.ownerId() == ::getuid(); }
}  // namespace

QString TArcTempFolders::Base() {
  const QString temp = IncludeBackslash(GetTempDir());
  // The temporary folder is shared with other users: a "Kivo" that someone
  // else made (or a link planted there) must not receive our files or
  // steer what the clean-up removes.
  const QFileInfo shared(temp + QStringLiteral("Kivo"));
  if ((!shared.exists() && !shared.isSymLink()) || Ours(shared))
    return temp + QStringLiteral("Kivo/");
  return temp + QStringLiteral("Kivo-%1/").arg(::getuid());
}

QString TArcTempFolders::Make(const QString& base, const QDateTime& now) {
  const QDateTime today(now.date(), QTime(0, 0));
  if (!QFileInfo::exists(base) && QDir().mkpath(base))
    QFile::setPermissions(base, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  if (!Ours(QFileInfo(QDir::cleanPath(base))))
    return QString();
  for (int n = 1; n < 10000; ++n) {
    const QString candidate = IncludeBackslash(base) + QString::asprintf("%.2d", n);
    const QFileInfo info(candidate);
    if (info.exists() || info.isSymLink()) {
      QDateTime made = info.birthTime();
      if (!made.isValid())
        made = info.lastModified();
      if (!Ours(info) || made >= today)
        continue;
      if (!DeleteTree(candidate, true))
        continue;
    }
    // mkdir claims the number atomically against a copy starting at the same time.
    if (!QDir().mkdir(candidate))
      continue;
    QFile::setPermissions(candidate, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    FFolders << candidate;
    return IncludeBackslash(candidate);
  }
  return QString();
}

void TArcTempFolders::RemoveAll() {
  for (const QString& folder : std::as_const(FFolders))
    DeleteTree(folder, true);
  FFolders.clear();
}
