/*
 * A most-recent-first list of folder paths is driven through visits, lookups of folders below a
 * root, and saving and loading as a text file. Several tests fill Items directly, which gives an
 * exact order without going through Visit. Lookups also change the list, since entries found to be
 * gone are deleted on the way. The file tests demand that a failed load leaves the list alone and
 * a failed save leaves the file alone.
 */
#include "navigation/RecentFolders.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

TEST(RecentFolders, VisitMovesToTheFrontAndDropsAVirtualFolderEntry) {
  TRecentFolders recent;
  recent.Visit(QStringLiteral("/a"));
  recent.Visit(QString());  // a virtual folder
  recent.Visit(QStringLiteral("/b"));
  recent.Visit(QStringLiteral("/A"));  // listed, ignoring case
  // Visiting "/A" moves the entry to the front in its stored spelling "/a". The empty visit has
  // left no entry behind.
  EXPECT_EQ(recent.Items, (QStringList{QStringLiteral("/a"), QStringLiteral("/b")}));
}

TEST(RecentFolders, KeepsAtMostFiveHundred) {
  TRecentFolders recent;
  for (int i = 0; i < 501; ++i)
    recent.Visit(QStringLiteral("/f%1").arg(i));
  ASSERT_EQ(recent.Items.size(), TRecentFolders::kMaxCount);
  // The 501 visits run from /f0 to /f500, so one is too many and the oldest, /f0, falls off the
  // end.
  EXPECT_EQ(recent.Items.first(), QStringLiteral("/f500"));
  EXPECT_EQ(recent.Items.last(), QStringLiteral("/f1"));
}

TEST(RecentFolders, SubFoldersAreMostRecentFirstAndGoneOnesAreDeleted) {
  QTemporaryDir dir;
  const QString root = dir.path();
  QDir().mkpath(root + QStringLiteral("/A/B"));
  TRecentFolders recent;
  // One entry of each kind: two existing subfolders, a missing one, the root itself and a path
  // outside the root.
  recent.Items = {root + QStringLiteral("/A"), root + QStringLiteral("/gone"), root + QStringLiteral("/A/B"), root,
                  QStringLiteral("/elsewhere")};
  // Results are relative to the root, which is passed with its closing slash. The root is not its
  // own subfolder, and only the missing entry below it is deleted: "/elsewhere" stays, so 5
  // entries become 4.
  EXPECT_EQ(recent.SubFolders(root + QLatin1Char('/')), (QStringList{QStringLiteral("A"), QStringLiteral("A/B")}));
  EXPECT_FALSE(recent.Items.contains(root + QStringLiteral("/gone")));
  EXPECT_EQ(recent.Items.size(), 4);
  // The second argument limits how many names come back.
  EXPECT_EQ(recent.SubFolders(root + QLatin1Char('/'), 1), QStringList{QStringLiteral("A")});
}

TEST(RecentFolders, RecentFileRoundTripsAndAMissingFileLeavesTheList) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("Recent.dat"));
  TRecentFolders recent;
  recent.Items = {QStringLiteral("/写真/2024"), QStringLiteral("/tmp")};
  ASSERT_TRUE(recent.SaveTo(file));
  TRecentFolders loaded;
  ASSERT_TRUE(loaded.LoadFrom(file));
  EXPECT_EQ(loaded.Items, recent.Items);
  // A failed load must not clear what was loaded before.
  EXPECT_FALSE(loaded.LoadFrom(dir.filePath(QStringLiteral("none.dat"))));
  EXPECT_EQ(loaded.Items, recent.Items);
}

TEST(RecentFolders, WritesCrLfAndAFullDiskKeepsThePreviousFile) {
  TestSupport::SmallDisk disk;
  if (!disk.available())
    GTEST_SKIP() << disk.skipReason().toStdString();
  const QString file = disk.file(QStringLiteral("Recent.dat"));
  TRecentFolders recent;
  for (int i = 0; i < 400; ++i)
    recent.Items.append(QStringLiteral("/home/user/folder%1").arg(i));
  ASSERT_TRUE(recent.SaveTo(file));
  QFile saved(file);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  // Kept as the reference for the comparison after the failed save.
  const QByteArray before = saved.readAll();
  saved.close();
  EXPECT_TRUE(before.startsWith("/home/user/folder0\r\n/home/user/folder1\r\n"));

  disk.Fill();
  // The changed list would produce different bytes from the first one on, so even a partly
  // overwritten file would be noticed.
  recent.Items.prepend(QStringLiteral("/new"));
  EXPECT_FALSE(recent.SaveTo(file));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), before);
}

TEST(RecentFolders, ARecentFileThatIsNoRegularFileOrHugeLoadsBoundedAndAtOnce) {
  QTemporaryDir dir;
  const QString zero = dir.filePath(QStringLiteral("zero.dat"));
  const QString fifo = dir.filePath(QStringLiteral("fifo.dat"));
  // Reading /dev/zero never reaches an end, and a blocking open of a FIFO waits for a writer. A
  // loader that did not turn both away would hang here instead of failing.
  ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(zero).constData()), 0);
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  TRecentFolders recent;
  recent.Items = {QStringLiteral("/kept")};
  EXPECT_FALSE(recent.LoadFrom(zero));
  EXPECT_FALSE(recent.LoadFrom(fifo));
  EXPECT_EQ(recent.Items, QStringList{QStringLiteral("/kept")});

  const QString huge = dir.filePath(QStringLiteral("Recent.dat"));
  QFile file(huge);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  QByteArray text;
  // Even numbers end in LF and odd ones in CR LF, so /f0 and /f1 below show that both endings are
  // stripped.
  for (int i = 0; i < 1000000; ++i)
    text += "/f" + QByteArray::number(i) + (i % 2 ? "\r\n" : "\n");
  file.write(text);
  file.close();
  ASSERT_TRUE(recent.LoadFrom(huge));
  ASSERT_EQ(recent.Items.size(), TRecentFolders::kMaxCount);
  EXPECT_EQ(recent.Items.first(), QStringLiteral("/f0"));
  EXPECT_EQ(recent.Items[1], QStringLiteral("/f1"));
  // Loading keeps the first 500 lines, /f0 to /f499, and drops the rest of the million.
  EXPECT_EQ(recent.Items.last(), QStringLiteral("/f499"));
}

// 100,000 entries that are gone: removing them one by one took minutes.
TEST(RecentFolders, SubFoldersDropsManyGoneEntriesInOnePass) {
  QTemporaryDir dir;
  const QString root = dir.path() + QLatin1Char('/');
  QDir().mkpath(root + QStringLiteral("here"));
  TRecentFolders recent;
  for (int i = 0; i < 100000; ++i)
    recent.Items.append(root + QStringLiteral("gone%1").arg(i));
  // The one existing folder sits among the missing ones, so the pass has to keep it while removing
  // entries on both sides.
  recent.Items.insert(1000, root + QStringLiteral("here"));
  recent.Items.append(QStringLiteral("/elsewhere"));
  EXPECT_EQ(recent.SubFolders(root), QStringList{QStringLiteral("here")});
  EXPECT_EQ(recent.Items, (QStringList{root + QStringLiteral("here"), QStringLiteral("/elsewhere")}));
}
