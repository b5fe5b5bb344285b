#pragma once
// Facts about the machine: memory, operating system, free disk space.

#include <QString>

class SystemInfo {
public:
  // Bytes, from /proc/meminfo; 0 when unknown.
  static quint64 TotalMemory();
  static quint64 AvailableMemory();
  // PRETTY_NAME of /etc/os-release, else the kernel's name and release.
  static QString OsName();
  static QString KernelRelease();
  // Free and total bytes of the volume holding path; false when unknown.
  static bool DiskSpace(const QString& path, quint64* freeBytes, quint64* totalBytes);
};
