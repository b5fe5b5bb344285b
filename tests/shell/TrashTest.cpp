/*
 * Exercises the trash by moving files in, listing, restoring and emptying, both through direct
 * calls and through the context menu with its file jobs. A trashed item is a pair: the content in
 * the files folder and a .trashinfo file in the info folder with the original path and deletion
 * date. The tests check that both halves appear and disappear together. XDG_DATA_HOME points at a
 * private folder and a volume filter shuts out other drives, except in the test that admits a
 * mount of its own.
 */
#include "platform/shell/Trash.h"

#include "platform/shell/FileOperations.h"
#include "platform/shell/ShellContextMenu.h"
#include "platform/shell/ShellNamespace.h"
#include "FileJobWaits.h"
#include "RecordingResponder.h"
#include "ShellTestFiles.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QAction>
#include <QMenu>
#include <QUrl>

#include <sys/mount.h>
#include <unistd.h>

// The trash lives below data_, while files_ holds what gets thrown away, so clearing one never
// touches the other.
class TrashTest : public ::testing::Test {
protected:
  void SetUp() override {
    previous_ = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data_.Path().toUtf8());
    // Only the home trash of the test's own data folder: the real drives'
    // trashes are neither listed nor emptied, nor those of other tests'
    // volumes mounted meanwhile.
    Trash::SetVolumeFilter([](const QString&) { return false; });
  }
  void TearDown() override {
    // The filter is replaced by an empty function here, so neither the fixture's filter nor one
    // set inside a test outlives it.
    Trash::SetVolumeFilter({});
    qputenv("XDG_DATA_HOME", previous_);
  }

  ShellTestFiles data_;
  ShellTestFiles files_;
  QByteArray previous_;
};

TEST_F(TrashTest, MovesFileAndWritesItsInfo) {
  const QString path = files_.Write("my notes.txt", "notes");
  // The info file stores whole seconds. A file trashed at 10:00:05.7 is dated 10:00:05, which
  // would be earlier than an exact start time; going back one second allows for that.
  const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
  QString error;
  ASSERT_TRUE(Trash::MoveToTrash(path, &error)) << error.toStdString();
  EXPECT_FALSE(QFileInfo::exists(path));
  const QString trash = ShellNamespace::TrashFilesPath();
  EXPECT_EQ(ShellTestFiles::Read(trash + "/my notes.txt"), "notes");
  // The folder checked is the parent of the files folder. The mask keeps the user, group and other
  // digits of Qt's permission flags, and 0x0700 means full access for the user and none for the
  // rest.
  EXPECT_EQ(QFileInfo(QFileInfo(trash).absolutePath()).permissions() & 0x0777, 0x0700);
  const QByteArray info = ShellTestFiles::Read(ShellNamespace::TrashInfoPath() + "/my notes.txt.trashinfo");
  ASSERT_TRUE(info.startsWith("[Trash Info]\n"));
  // The path is percent-encoded except for its slashes, so the space in "my notes.txt" is stored
  // as %20 while the trashed file keeps its plain name.
  EXPECT_TRUE(info.contains("Path=" + QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/") + "\n"));
  const int at = info.indexOf("DeletionDate=");
  ASSERT_GE(at, 0);
  // The key with its equals sign is 13 characters long, and a date and time such as
  // 2024-05-01T10:00:05 takes the next 19.
  const QDateTime deleted = QDateTime::fromString(QString::fromLatin1(info.mid(at + 13, 19)), Qt::ISODate);
  EXPECT_GE(deleted, before);
}

TEST_F(TrashTest, SameNameTwiceKeepsBoth) {
  ASSERT_TRUE(Trash::MoveToTrash(files_.Write("a/x.txt", "first")));
  ASSERT_TRUE(Trash::MoveToTrash(files_.Write("b/x.txt", "second")));
  const QString trash = ShellNamespace::TrashFilesPath();
  EXPECT_EQ(ShellTestFiles::Read(trash + "/x.txt"), "first");
  // A taken name gets its number after the whole file name, x.txt.2, and the info file follows
  // that new name.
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
  // A source that does not exist is reported as a failure too.
  EXPECT_FALSE(Trash::MoveToTrash(files_.Path("missing.txt"), &error));
}

TEST_F(TrashTest, RestorePutsItemsBackWithoutOverwritingAndRemakesTheirFolder) {
  const QString kept = files_.Write("docs/report.txt", "trashed");
  const QString gone = files_.Write("old/folder/notes.txt", "notes");
  ASSERT_TRUE(Trash::MoveToTrash(kept));
  ASSERT_TRUE(Trash::MoveToTrash(gone));
  // With its folder removed, notes.txt can only come back if Restore makes old/folder again.
  ASSERT_TRUE(QDir(files_.Path("old")).removeRecursively());
  // A new file now occupies the original name of the trashed report.
  files_.Write("docs/report.txt", "new one");

  const QList<TrashedItem> items = Trash::Items();
  ASSERT_EQ(items.size(), 2);
  // Both items get the same checks, so the order in which Items() lists them does not matter.
  for (const TrashedItem& item : items) {
    QString restored, error;
    ASSERT_TRUE(Trash::Restore(item, &restored, &error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(item.filePath));
    EXPECT_FALSE(QFileInfo::exists(item.infoPath));
  }
  EXPECT_EQ(ShellTestFiles::Read(files_.Path("docs/report.txt")), "new one");
  // On restore the number goes before the extension, unlike inside the trash, so the file keeps
  // its type.
  EXPECT_EQ(ShellTestFiles::Read(files_.Path("docs/report (2).txt")), "trashed");
  EXPECT_EQ(ShellTestFiles::Read(gone), "notes");
  EXPECT_TRUE(Trash::Items().isEmpty());
}

TEST_F(TrashTest, ARestoreThatCannotBeDoneLeavesTheItemInTheTrash) {
  const QString path = files_.Write("blocked/x.txt", "x");
  ASSERT_TRUE(Trash::MoveToTrash(path));
  ASSERT_TRUE(QDir(files_.Path("blocked")).removeRecursively());
  // A plain file now bears the name of the parent folder, so that folder cannot be made again.
  files_.Write("blocked", "a file where the folder was");
  const std::optional<TrashedItem> item = Trash::ItemAt(ShellNamespace::TrashFilesPath() + "/x.txt");
  ASSERT_TRUE(item.has_value());
  QString error;
  // The caller may pass null when it does not need the restored path.
  EXPECT_FALSE(Trash::Restore(*item, nullptr, &error));
  EXPECT_FALSE(error.isEmpty());
  // Both halves must survive the failure, otherwise the item could not be restored later.
  EXPECT_TRUE(QFileInfo::exists(item->filePath));
  EXPECT_TRUE(QFileInfo::exists(item->infoPath));
}

TEST_F(TrashTest, EmptyRemovesEverythingWithItsInfo) {
  ASSERT_TRUE(Trash::MoveToTrash(files_.Write("a.txt", "a")));
  ASSERT_TRUE(Trash::MoveToTrash(files_.MakeFolder("tree")));
  ASSERT_TRUE(FileOperations::EmptyTrash().Ok());
  // Hidden entries are included in the check, so a leftover dot file would count as well.
  EXPECT_TRUE(QDir(ShellNamespace::TrashFilesPath()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
  EXPECT_TRUE(QDir(ShellNamespace::TrashInfoPath()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST_F(TrashTest, FilesOnAnotherMountUseThatMountsOwnTrash) {
  ShellTestFiles mount;
  // The tmpfs is mounted over the test folder before anything is written there; a file written
  // earlier would be hidden beneath it.
  if (::mount("tmpfs", QFile::encodeName(mount.Path()).constData(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "mounting a tmpfs is not permitted here";
  // The filter now admits this one mount, so its trash is listed and those of other volumes still
  // are not.
  Trash::SetVolumeFilter([root = mount.Path()](const QString& rootPath) { return rootPath == root; });
  const QString path = mount.Write("photo.jpg", "jpeg");
  // Outcomes are collected first and checked after the unmount, so that no failure leaves the
  // mount behind.
  const bool moved = Trash::MoveToTrash(path);
  // On a separate mount the trash sits at its top, in a folder named after the user id.
  const QString trashDir = mount.Path(QStringLiteral(".Trash-%1").arg(getuid()));
  const bool inOwnTrash = QFileInfo::exists(trashDir + "/files/photo.jpg");
  const bool listed = Trash::TrashDirs().contains(trashDir) && Trash::Items().size() == 1;
  const std::optional<TrashedItem> item = Trash::ItemAt(trashDir + "/files/photo.jpg");
  const bool restored = item && item->originalPath == path && Trash::Restore(*item);
  // The content has to be read before the unmount, since a tmpfs loses its files with it.
  const QByteArray content = ShellTestFiles::Read(path);
  ::umount2(QFile::encodeName(mount.Path()).constData(), MNT_DETACH);
  EXPECT_TRUE(moved);
  EXPECT_TRUE(inOwnTrash);
  EXPECT_TRUE(listed);
  EXPECT_TRUE(restored);
  EXPECT_EQ(content, "jpeg");
}

TEST_F(TrashTest, InsideTheTrashTheMenuRestoresAndEmptiesInsteadOfMovingOrRenaming) {
  RecordingResponder responder;
  // The first file is restored through the menu; the second stays in the trash so that there is
  // something to empty.
  const QString first = files_.Write("keep/first.txt", "1");
  const QString second = files_.Write("keep/second.txt", "2");
  ASSERT_TRUE(Trash::MoveToTrash(first));
  ASSERT_TRUE(Trash::MoveToTrash(second));
  const QString trashed = ShellNamespace::TrashFilesPath() + "/first.txt";
  ShellContextMenu shell;
  ShellMenuContext context;
  // With a rename callback supplied, the lack of a rename entry below cannot be put down to a
  // missing callback.
  context.rename = [](const QString&) {};
  std::unique_ptr<QMenu> menu(shell.BuildMenu({trashed}, context));
  QStringList captions;
  for (QAction* action : menu->actions())
    captions.append(action->text());
  EXPECT_TRUE(captions.contains(ShellContextMenu::Caption(ShellContextMenu::cmRestore)));
  EXPECT_TRUE(captions.contains(ShellContextMenu::Caption(ShellContextMenu::cmEmptyTrash)));
  EXPECT_FALSE(captions.contains(ShellContextMenu::Caption(ShellContextMenu::cmCut)));
  EXPECT_FALSE(captions.contains(ShellContextMenu::Caption(ShellContextMenu::cmRename)));
  EXPECT_FALSE(captions.contains(ShellContextMenu::Caption(ShellContextMenu::cmTrash)));

  for (QAction* action : menu->actions())
    if (action->text() == ShellContextMenu::Caption(ShellContextMenu::cmRestore))
      action->trigger();
  // Triggering the action only starts a job, so the file is looked at once the jobs have finished.
  ASSERT_TRUE(WaitForFileJobs());
  EXPECT_EQ(ShellTestFiles::Read(first), "1");

  // The trash itself offers emptying, after a question.
  std::unique_ptr<QMenu> trashMenu(shell.BuildMenu({QString::fromLatin1(ShellMoniker::RecycleBin)}, context));
  for (QAction* action : trashMenu->actions())
    if (action->text() == ShellContextMenu::Caption(ShellContextMenu::cmEmptyTrash)) {
      ASSERT_TRUE(action->isEnabled());
      action->trigger();
    }
  ASSERT_TRUE(WaitForFileJobs());
  // One question in the whole test means that emptying asked and restoring did not.
  EXPECT_EQ(responder.questions.size(), 1);
  EXPECT_TRUE(Trash::Contents().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(second));
  EXPECT_TRUE(responder.warnings.isEmpty());
}
