/*
 * Collects system facts from /proc, /etc, uname and Qt's volume information, reading them afresh
 * on every call. Failures come back as 0, an empty string or false.
 */
#include "SystemInfo.h"

#include <QFile>
#include <QStorageInfo>

#include <sys/utsname.h>

namespace {
quint64 MemInfoValue(const QByteArray& name) {
  QFile file(QStringLiteral("/proc/meminfo"));
  if (!file.open(QIODevice::ReadOnly))
    return 0;
  const QList<QByteArray> lines = file.readAll().split('\n');
  for (const QByteArray& line : lines) {
    // The colon keeps a name from matching a longer one that starts the same way.
    if (!line.startsWith(name + ':'))
      continue;
    const QList<QByteArray> parts = line.mid(name.size() + 1).simplified().split(' ');
    // The file counts in kB: "MemTotal: 2048 kB" gives 2048 * 1024 = 2097152 bytes.
    return parts.isEmpty() ? 0 : parts.first().toULongLong() * 1024;
  }
  return 0;
}

}  // namespace

quint64 SystemInfo::TotalMemory() { return MemInfoValue("MemTotal"); }
quint64 SystemInfo::AvailableMemory() { return MemInfoValue("MemAvailable"); }

QString SystemInfo::KernelRelease() {
  struct utsname name {};
  if (::uname(&name) != 0)
    return QString();
  return QString::fromLocal8Bit(name.sysname) + QLatin1Char(' ') + QString::fromLocal8Bit(name.release);
}

QString SystemInfo::OsName() {
  QFile file(QStringLiteral("/etc/os-release"));
  if (file.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : file.readAll().split('\n')) {
      if (!line.startsWith("PRETTY_NAME="))
        continue;
      // 12 is the length of "PRETTY_NAME=".
      QString value = QString::fromUtf8(line.mid(12)).trimmed();
      if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
      // An empty value is passed over, and the kernel's name is the last resort.
      if (!value.isEmpty())
        return value;
    }
  }
  return KernelRelease();
}

bool SystemInfo::DiskSpace(const QString& path, quint64* freeBytes, quint64* totalBytes) {
  const QStorageInfo volume(path);
  // On failure the outputs are left untouched. The free figure is what the current user may use,
  // which can be less than all free space.
  if (!volume.isValid() || !volume.isReady())
    return false;
  *freeBytes = static_cast<quint64>(volume.bytesAvailable());
  *totalBytes = static_cast<quint64>(volume.bytesTotal());
  return true;
}
