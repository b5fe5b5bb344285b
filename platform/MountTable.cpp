/*
 * Turns the kernel's mount table into a list of volumes and narrows it to those worth showing as
 * drives. Read() feeds the raw text to Parse(), which fills in what the table itself tells, then
 * adds labels from /dev/disk/by-label and the removable flag from sysfs. UserVolumes() works on
 * such a list without touching the system, so Parse() and UserVolumes() can be run on made-up
 * tables. Nothing is kept between calls, so each Drives() call sees the table as it is then.
 */
#include "platform/MountTable.h"

#include "platform/FileName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>

namespace {
// mountinfo writes space, tab, newline and backslash as \ooo.
QByteArray Unescape(const QByteArray& field) {
  // "My\040Disk" becomes "My Disk", as octal 040 is 32. The index jumps past the three digits, so
  // a decoded backslash is not read again: "\134040" gives the text "\040". A value above 255,
  // such as "\777", stays as written.
  QByteArray out;
  out.reserve(field.size());
  for (qsizetype i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      bool ok = false;
      const int value = field.mid(i + 1, 3).toInt(&ok, 8);
      if (ok && value < 256) {
        out.append(static_cast<char>(value));
        i += 3;
        continue;
      }
    }
    out.append(field[i]);
  }
  return out;
}

bool IsPseudoType(const QByteArray& type) {
  static const QList<QByteArray> pseudo = {
      "proc",       "sysfs",  "tmpfs",      "devtmpfs",    "devpts",         "cgroup",      "cgroup2",
      "securityfs", "pstore", "debugfs",    "tracefs",     "mqueue",         "hugetlbfs",   "configfs",
      "fusectl",    "bpf",    "autofs",     "overlay",     "squashfs",       "binfmt_misc", "efivarfs",
      "nsfs",       "ramfs",  "rpc_pipefs", "fuse.portal", "fuse.gvfsd-fuse"};
  return pseudo.contains(type);
}

// Compares whole path parts: "/tmp" covers "/tmp/x" but not "/tmpfiles".
bool Under(const QString& path, const char* folder) {
  const QString prefix = QLatin1String(folder);
  return path == prefix || path.startsWith(prefix + QLatin1Char('/'));
}

// Mounts that hold user files: not pseudo file systems, not the system's
// own folders, except removable media mounted below /media or /run/media.
bool IsUserVolume(const Volume& volume) {
  // This test must come before the two below it. Otherwise "/run/media/..." would fall to the
  // "/run" entry, and a tmpfs on "/mnt/ram" to the pseudo types. An autofs mount is just a trigger
  // for the real mount, so it is refused even here.
  const QString& root = volume.rootPath;
  // What the user mounts there is a drive, whatever holds it.
  if (Under(root, "/media") || Under(root, "/run/media") || Under(root, "/mnt"))
    return volume.type != "autofs";
  if (IsPseudoType(volume.type))
    return false;
  for (const char* system : {"/proc", "/sys", "/dev", "/run", "/snap", "/boot", "/var/lib", "/tmp"})
    if (Under(root, system))
      return false;
  return true;
}

QHash<QByteArray, QString> LabelsByDevice() {
  QHash<QByteArray, QString> labels;
  // The entries are links to block devices, which QDir lists only with the System filter. Without
  // the folder the result is empty and volumes simply have no label.
  const QDir dir(QStringLiteral("/dev/disk/by-label"));
  for (const QFileInfo& link : dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
    // udev escapes characters of the label as \xHH.
    QByteArray name = link.fileName().toUtf8();
    // Decoding works on bytes and converts to text at the end, because a character of several
    // UTF-8 bytes may be escaped byte by byte. "My\x20Disk" becomes "My Disk".
    QByteArray decoded;
    for (qsizetype i = 0; i < name.size(); ++i) {
      if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
        decoded.append(static_cast<char>(name.mid(i + 2, 2).toInt(nullptr, 16)));
        i += 3;
      } else {
        decoded.append(name[i]);
      }
    }
    labels.insert(QFile::encodeName(link.symLinkTarget()), QString::fromUtf8(decoded));
  }
  return labels;
}

bool IsRemovableDevice(const QByteArray& device) {
  if (!device.startsWith("/dev/"))
    return false;
  // The whole disk of a partition: sdb1 -> sdb, mmcblk0p1 -> mmcblk0.
  QString name = QFileInfo(QFile::decodeName(device)).fileName();
  // The class entry is a link into the device tree, where a partition's folder lies inside its
  // disk's folder. Resolving "sdb1/.." through the link therefore ends in "sdb". The disk's name
  // is needed because /sys/block lists whole disks, not partitions.
  const QString partitionOf = QFileInfo(QStringLiteral("/sys/class/block/%1/..").arg(name)).canonicalFilePath();
  if (QFile::exists(QStringLiteral("/sys/class/block/%1/partition").arg(name)))
    name = QFileInfo(partitionOf).fileName();
  QFile removable(QStringLiteral("/sys/block/%1/removable").arg(name));
  return removable.open(QIODevice::ReadOnly) && removable.read(1) == "1";
}
}  // namespace

QString Volume::displayName() const {
  if (!label.isEmpty())
    return label;
  if (rootPath == QLatin1String("/"))
    return rootPath;
  return QFileInfo(rootPath).fileName();
}

bool MountTable::IsNetworkType(const QByteArray& type) {
  static const QList<QByteArray> network = {"nfs",   "nfs4",       "cifs",           "smb3",        "smbfs",
                                            "sshfs", "fuse.sshfs", "davfs",          "fuse.davfs2", "afs",
                                            "ncpfs", "glusterfs",  "fuse.glusterfs", "ceph",        "9p"};
  return network.contains(type);
}

QList<Volume> MountTable::Parse(const QByteArray& mountinfo) {
  QList<Volume> volumes;
  for (const QByteArray& line : mountinfo.split('\n')) {
    // id parent major:minor root mount-point options [optional...] - type source super-options
    const QList<QByteArray> fields = line.split(' ');
    // The number of optional fields varies, so type and source are found from the lone dash. With
    // none it is at index 6, with "shared:1" at 7. The check below also drops lines without a dash
    // (-1) and the empty piece after the last newline.
    const qsizetype dash = fields.indexOf("-");
    if (fields.size() < 5 || dash < 6 || dash + 2 >= fields.size())
      continue;
    Volume volume;
    volume.rootPath = FileName::Decode(Unescape(fields[4]));
    // A mount point outside this process's root reads as a relative path.
    if (!volume.rootPath.startsWith(QLatin1Char('/')) || volume.rootPath.contains(QStringLiteral("/../")) ||
        volume.rootPath.endsWith(QStringLiteral("/..")))
      continue;
    volume.type = fields[dash + 1];
    volume.device = Unescape(fields[dash + 2]);
    volume.network = IsNetworkType(volume.type);
    // The file system alone is enough, so a disc image mounted from a loop device counts as
    // optical too.
    volume.optical = volume.type == "iso9660" || volume.type == "udf" || volume.device.startsWith("/dev/sr");
    volumes.append(volume);
  }
  return volumes;
}

QList<Volume> MountTable::Read() {
  QFile file(ChangeFile());
  if (!file.open(QIODevice::ReadOnly))
    return {};
  // The table is a small kernel text; a bound keeps a hostile /proc harmless.
  QList<Volume> volumes = Parse(file.read(4 << 20));
  const QHash<QByteArray, QString> labels = LabelsByDevice();
  for (Volume& volume : volumes) {
    volume.label = labels.value(volume.device);
    volume.removable = volume.optical || IsRemovableDevice(volume.device);
  }
  return volumes;
}

QList<Volume> MountTable::UserVolumes(const QList<Volume>& volumes) {
  // Stands in when the table has no "/" or could not be read, so the result has at least this
  // entry.
  Volume root;
  root.rootPath = QStringLiteral("/");
  QList<Volume> others;
  for (const Volume& volume : volumes) {
    if (volume.rootPath == QLatin1String("/")) {
      root = volume;
      // Without a label, displayName() gives "/" for the root.
      root.label.clear();
      continue;
    }
    if (!IsUserVolume(volume))
      continue;
    // A later mount over the same point hides the earlier one.
    auto same = std::find_if(others.begin(), others.end(),
                             [&](const Volume& other) { return other.rootPath == volume.rootPath; });
    if (same != others.end())
      *same = volume;
    else
      others.append(volume);
  }
  std::sort(others.begin(), others.end(), [](const Volume& a, const Volume& b) { return a.rootPath < b.rootPath; });
  others.prepend(root);
  return others;
}

QList<Volume> MountTable::Drives() { return UserVolumes(Read()); }
