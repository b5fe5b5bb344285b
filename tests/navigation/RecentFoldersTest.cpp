#include "navigation/RecentFolders.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

TEST(RecentFolders, VisitMovesToTheFrontAndDropsAVirtualFolderEntry) {
  TRecentFolders recent;
  recent.Visit(QStringLiteral("/a"));
  recent.Visit(QString());  // a virtual folder
  recent.Visit(QStringLiteral("/b"));
  recent.Visit(QStringLiteral("/A"));  // listed, ignoring case
  EXPECT_EQ(recent.Items, (QStringList{QStringLiteral("/a"), QStringLiteral("/b")}));
}

TEST(RecentFolders, KeepsAtMostFiveHundred) {
  TRecentFolders recent;
  for (int i = 0; i < 501; ++i)
    recent.Visit(QStringLiteral("/f%1").arg(i));
  ASSERT_EQ(recent.Items.size(), TRecentFolders::kMaxCount);
  EXPECT_EQ(recent.Items.first(), QStringLiteral("/f500"));
  EXPECT_EQ(recent.Items.last(), QStringLiteral("/f1"));
}

TEST(RecentFolders, SubFoldersAreMostRecentFirstAndGoneOnesAreDeleted) {
  QTemporaryDir dir;
  const QString root = dir.path();
  QDir().mkpath(root + QStringLiteral("/A/B"));
  TRecentFolders recent;
  recent.Items = {root + QStringLiteral("/A"), root + QStringLiteral("/gone"), root + QStringLiteral("/A/B"), root,
                  QStringLiteral("/elsewhere")};
  EXPECT_EQ(recent.SubFolders(root + QLatin1Char('/')), (QStringList{QStringLiteral("A"), QStringLiteral("A/B")}));
  EXPECT_FALSE(recent.Items.contains(root + QStringLiteral("/gone")));
  EXPECT_EQ(recent.Items.size(), 4);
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
  const QByteArray before = saved.readAll();
  saved.close();
  EXPECT_TRUE(before.startsWith("/home/user/folder0\r\n/home/user/folder1\r\n"));

  disk.Fill();
  recent.Items.prepend(QStringLiteral("/new"));
  EXPECT_FALSE(recent.SaveTo(file));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), before);
}
