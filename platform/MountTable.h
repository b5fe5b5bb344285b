#pragma once
// The mounted file systems, read from the kernel's mount table
// (/proc/self/mountinfo). Drives() is what the program offers as drives:
// "/" first (even where "/" is no mount point of its own, as in a chroot),
// then the volumes that hold user files, sorted by mount point; pseudo
// file systems and the system's own mounts are left out. Any thread.

#include <QByteArray>
#include <QList>
#include <QString>

struct Volume {
  QString rootPath;   // the mount point
  QByteArray device;  // "/dev/sdb1", "server:/export", ...
  QByteArray type;    // the file system type the kernel reports
  QString label;      // the file system label, else empty
  bool removable = false;
  bool network = false;
  bool optical = false;

  // A label, else the mount point's last part, else "/".
  QString displayName() const;
};

class MountTable {
public:
  // Every mount of mountinfo text, in table order (later mounts over the
  // same point hide earlier ones and are kept last).
  static QList<Volume> Parse(const QByteArray& mountinfo);
  static QList<Volume> Read();
  // "/" first, then the user volumes of Read().
  static QList<Volume> Drives();
  // The user volumes among volumes, "/" first and the rest by mount point.
  static QList<Volume> UserVolumes(const QList<Volume>& volumes);
  static bool IsNetworkType(const QByteArray& type);
  // The file that changes (poll: priority data) when something is mounted.
  static QString ChangeFile() { return QStringLiteral("/proc/self/mountinfo"); }
};
