#include "SystemInfo.h"

#include <QFile>

#include <algorithm>
#include <sys/utsname.h>

namespace {
quint64 MemInfoValue(const QByteArray& name) {
  QFile file(QStringLiteral("/proc/meminfo"));
  if (!file.open(QIODevice::ReadOnly))
    return 0;
  const QList<QByteArray> lines = file.readAll().split('\n');
  for (const QByteArray& line : lines) {
    if (!line.startsWith(name + ':'))
      continue;
    const QList<QByteArray> parts = line.mid(name.size() + 1).simplified().split(' ');
    return parts.isEmpty() ? 0 : parts.first().toULongLong() * 1024;
  }
  return 0;
}

bool IsUserVolume(const QStorageInfo& volume) {
  static const QStringList pseudo = {"proc", "sysfs", "tmpfs", "devtmpfs", "devpts", "cgroup", "cgroup2",
                                     "securityfs", "pstore", "debugfs", "tracefs", "mqueue", "hugetlbfs",
                                     "configfs", "fusectl", "bpf", "autofs", "overlay", "squashfs",
                                     "binfmt_misc", "efivarfs", "nsfs", "ramfs", "rpc_pipefs"};
  const QString type = QString::fromLatin1(volume.fileSystemType());
  const QString root = volume.rootPath();
  if (pseudo.contains(type) || root.startsWith(QStringLiteral("/proc")) || root.startsWith(QStringLiteral("/sys")) ||
      root.startsWith(QStringLiteral("/dev")) || root.startsWith(QStringLiteral("/run")) ||
      root.startsWith(QStringLiteral("/snap")))
    return root.startsWith(QStringLiteral("/run/media/")) || root.startsWith(QStringLiteral("/media/"));
  return volume.isValid() && volume.isReady();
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
      QString value = QString::fromUtf8(line.mid(12)).trimmed();
      if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
      if (!value.isEmpty())
        return value;
    }
  }
  return KernelRelease();
}

QList<QStorageInfo> SystemInfo::Drives() {
  QList<QStorageInfo> drives;
  QStorageInfo root = QStorageInfo::root();
  drives.append(root);
  QList<QStorageInfo> others;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
    if (volume.rootPath() != QStringLiteral("/") && IsUserVolume(volume))
      others.append(volume);
  std::sort(others.begin(), others.end(),
            [](const QStorageInfo& a, const QStorageInfo& b) { return a.rootPath() < b.rootPath(); });
  drives.append(others);
  return drives;
}

bool SystemInfo::DiskSpace(const QString& path, quint64* freeBytes, quint64* totalBytes) {
  const QStorageInfo volume(path);
  if (!volume.isValid() || !volume.isReady())
    return false;
  *freeBytes = static_cast<quint64>(volume.bytesAvailable());
  *totalBytes = static_cast<quint64>(volume.bytesTotal());
  return true;
}
