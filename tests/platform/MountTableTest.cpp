/*
 * Feeds mount table text to MountTable and checks which mounts are offered as drives. Parse turns
 * lines into volumes, and UserVolumes then filters and orders them with the root first. The last
 * test asks for the drives of the running system instead, so it checks just what holds on any
 * machine.
 */
#include "platform/MountTable.h"

#include <gtest/gtest.h>

namespace {
// A chroot's table: "/" is no mount of its own, and mounts outside the
// process's root read as relative paths.
const QByteArray kMountInfo =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "23 22 0:21 / /proc rw - proc proc rw\n"
    "24 22 0:5 / /dev rw - devtmpfs udev rw\n"
    "25 22 0:22 / /run rw - tmpfs tmpfs rw\n"
    "26 22 8:2 / /home rw,relatime shared:2 - ext4 /dev/sda2 rw\n"
    "27 25 8:17 / /run/media/user/USB\\040STICK rw - vfat /dev/sdb1 rw\n"
    "28 22 0:40 / /mnt/nas rw - nfs4 server:/export rw\n"
    "29 22 11:0 / /media/cdrom rw - iso9660 /dev/sr0 ro\n"
    "30 22 0:41 / /../../../tmp rw - tmpfs tmpfs rw\n"
    "31 22 8:3 / /boot rw - ext4 /dev/sda3 rw\n"
    "32 22 0:50 / /home/user/.cache/doc rw - fuse.portal portal rw\n"
    "broken line\n";

// Keeps the order of the volumes, because the tests compare order as well as content.
QStringList RootsOf(const QList<Volume>& volumes) {
  QStringList roots;
  for (const Volume& volume : volumes)
    roots.append(volume.rootPath);
  return roots;
}
}  // namespace

TEST(MountTable, DrivesAreRootThenUserVolumesWithoutPseudoOrUnreachableMounts) {
  // Five of the eleven well-formed lines remain. /proc, /dev, /run, /boot, the portal mount under
  // .cache and the path starting with /.. are left out, and the broken line does not stop the
  // parsing.
  const QList<Volume> drives = MountTable::UserVolumes(MountTable::Parse(kMountInfo));
  // Sorted by path and not in table order: /media/cdrom is listed after /mnt/nas but comes before
  // it here. The \040 in the USB path has been decoded to a space.
  EXPECT_EQ(RootsOf(drives), (QStringList{"/", "/home", "/media/cdrom", "/mnt/nas", "/run/media/user/USB STICK"}));
  EXPECT_TRUE(drives[2].optical);
  EXPECT_TRUE(drives[3].network);
  EXPECT_EQ(drives[3].device, QByteArray("server:/export"));
  // The name shown is the last part of the path; the root has none and shows as "/".
  EXPECT_EQ(drives[4].displayName(), QStringLiteral("USB STICK"));
  EXPECT_EQ(drives[0].displayName(), QStringLiteral("/"));
}

TEST(MountTable, RootComesFirstEvenWhenItIsNoMountOfItsOwn) {
  const QList<Volume> drives = MountTable::UserVolumes(
      MountTable::Parse("40 1 0:41 / /proc rw - proc proc rw\n41 1 8:2 / /data rw - xfs /dev/vdb rw\n"));
  EXPECT_EQ(RootsOf(drives), (QStringList{"/", "/data"}));
}

TEST(MountTable, TheRunningSystemHasARootDrive) {
  const QList<Volume> drives = MountTable::Drives();
  // Stops the test here if the list is empty, since first() below needs an element.
  ASSERT_FALSE(drives.isEmpty());
  EXPECT_EQ(drives.first().rootPath, QStringLiteral("/"));
}
