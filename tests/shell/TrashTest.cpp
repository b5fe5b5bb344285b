#include "platform/shell/Trash.h"

#include "platform/shell/ShellNamespace.h"
#include "ShellTestFiles.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

class TrashTest : public ::testing::Test {
protected:
  void SetUp() override {
    previous_ = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data_.Path().toUtf8());
  }
  void TearDown() override { qputenv("XDG_DATA_HOME", previous_); }

  ShellTestFiles data_;
  ShellTestFiles files_;
  QByteArray previous_;
};

TEST_F(TrashTest, MovesFileAndWritesItsInfo) {
  const QString path = files_.Write("my notes.txt", "notes");
  const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
  QString error;
  ASSERT_TRUE(Trash::MoveToTrash(path, &error)) << error.toStdString();
  EXPECT_FALSE(QFileInfo::exists(path));
  const QString trash = ShellNamespace::TrashFilesPath();
  EXPECT_EQ(ShellTestFiles::Read(trash + "/my notes.txt"), "notes");
  EXPECT_EQ(QFileInfo(QFileInfo(trash).absolutePath()).permissions() & 0x0777, 0x0700);
  const QByteArray info = ShellTestFiles::Read(ShellNamespace::TrashInfoPath() + "/my notes.txt.trashinfo");
  ASSERT_TRUE(info.startsWith("[Trash Info]\n"));
  EXPECT_TRUE(info.contains("Path=" + QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/") + "\n"));
  const int at = info.indexOf("DeletionDate=");
  ASSERT_GE(at, 0);
  const QDateTime deleted = QDateTime::fromString(QString::fromLatin1(info.mid(at + 13, 19)), Qt::ISODate);
  EXPECT_GE(deleted, before);
}

TEST_F(TrashTest, SameNameTwiceKeepsBoth) {
  ASSERT_TRUE(Trash::MoveToTrash(files_.Write("a/x.txt", "first")));
  ASSERT_TRUE(Trash::MoveToTrash(files_.Write("b/x.txt", "second")));
  const QString trash = ShellNamespace::TrashFilesPath();
  EXPECT_EQ(ShellTestFiles::Read(trash + "/x.txt"), "first");
  EXPECT_EQ(ShellTestFiles::Read(trash + "/x.txt.2"), "second");
  EXPECT_TRUE(QFileInfo::exists(ShellNamespace::TrashInfoPath() + "/x.txt.2.trashinfo"));
}

TEST_F(TrashTest, FailureLeavesTheFileWhereItWas) {
  // An info "folder" that is a file: the trash cannot be made.
  data_.Write("Trash/info", "not a folder");
  const QString path = files_.Write("stay.txt", "stay");
  QString error;
  EXPECT_FALSE(Trash::MoveToTrash(path, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(ShellTestFiles::Read(path), "stay");
  EXPECT_FALSE(Trash::MoveToTrash(files_.Path("missing.txt"), &error));
}
