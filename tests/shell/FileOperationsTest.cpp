/*
 * Runs paste, rename and delete on real files and then reads the disk back, so that the returned
 * Outcome and what really happened are both checked. The last argument of Paste picks between
 * copying (false) and moving (true). Most of the cases guard against data loss: an existing name,
 * a failed move, a link, or a folder pasted into itself must leave the user's files intact.
 */
#include "platform/shell/FileOperations.h"

#include "ShellTestFiles.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <sys/stat.h>

TEST(FileOperations, CopyIntoAnotherFolderKeepsSourceAndContent) {
  ShellTestFiles files;
  const QString a = files.Write("src/a.txt", "alpha");
  const QString sub = files.Write("src/tree/inner/b.bin", "beta");
  // The list mixes a single file with a folder; the folder has to arrive under its own name with
  // its inner levels.
  const QString dest = files.MakeFolder("dest");
  const FileOperations::Outcome outcome = FileOperations::Paste({a, files.Path("src/tree")}, dest, false);
  EXPECT_TRUE(outcome.Ok()) << outcome.failed.join("\n").toStdString();
  EXPECT_EQ(ShellTestFiles::Read(dest + "/a.txt"), "alpha");
  EXPECT_EQ(ShellTestFiles::Read(dest + "/tree/inner/b.bin"), "beta");
  EXPECT_TRUE(QFileInfo::exists(a));
  EXPECT_TRUE(QFileInfo::exists(sub));
}

TEST(FileOperations, PasteNeverOverwritesAnExistingName) {
  ShellTestFiles files;
  const QString source = files.Write("src/report.txt", "new");
  files.Write("dest/report.txt", "old");
  // Both the plain name and number 2 are taken, so the count has to go on to 3. The number goes
  // before the extension.
  files.Write("dest/report (2).txt", "older");
  const FileOperations::Outcome outcome = FileOperations::Paste({source}, files.Path("dest"), false);
  ASSERT_TRUE(outcome.Ok());
  // The done list holds the path that was created, not the source path, so a caller can learn the
  // name finally chosen.
  EXPECT_EQ(outcome.done, QStringList{files.Path("dest/report (3).txt")});
  EXPECT_EQ(ShellTestFiles::Read(files.Path("dest/report.txt")), "old");
  EXPECT_EQ(ShellTestFiles::Read(files.Path("dest/report (2).txt")), "older");
  EXPECT_EQ(ShellTestFiles::Read(files.Path("dest/report (3).txt")), "new");
}

TEST(FileOperations, CopyIntoItsOwnFolderMakesANumberedCopy) {
  ShellTestFiles files;
  const QString source = files.Write("photo.jpg", "jpeg");
  files.MakeFolder("album");
  // Source and destination folder are the same here, so each item collides with itself. A folder
  // gets its number at the end: album becomes "album (2)".
  FileOperations::Paste({source, files.Path("album")}, files.Path(), false);
  EXPECT_EQ(ShellTestFiles::Read(files.Path("photo (2).jpg")), "jpeg");
  EXPECT_TRUE(QFileInfo(files.Path("album (2)")).isDir());
}

TEST(FileOperations, CutMovesAndRefusesAFolderIntoItself) {
  ShellTestFiles files;
  const QString doc = files.Write("doc.txt", "doc");
  const QString folder = files.MakeFolder("box/inner");
  const FileOperations::Outcome moved = FileOperations::Paste({doc}, folder, true);
  EXPECT_TRUE(moved.Ok());
  EXPECT_FALSE(QFileInfo::exists(doc));
  EXPECT_EQ(ShellTestFiles::Read(folder + "/doc.txt"), "doc");

  // box/inner lies inside box, so this move would put the folder below itself. It must be refused
  // before anything is touched, which is why doc.txt from the first move is still looked for.
  const FileOperations::Outcome refused = FileOperations::Paste({files.Path("box")}, folder, true);
  ASSERT_EQ(refused.failed.size(), 1);
  EXPECT_TRUE(QFileInfo::exists(folder + "/doc.txt"));
}

TEST(FileOperations, FailedMoveLeavesTheSource) {
  ShellTestFiles files;
  const QString doc = files.Write("keep.txt", "precious");
  // The destination does not exist, so nothing can arrive there and the source must not be
  // removed.
  const FileOperations::Outcome outcome = FileOperations::Paste({doc}, files.Path("no/such/folder"), true);
  EXPECT_EQ(outcome.failed.size(), 1);
  EXPECT_EQ(ShellTestFiles::Read(doc), "precious");
}

TEST(FileOperations, MoveAcrossDevicesCopiesBeforeRemoving) {
  ShellTestFiles files;
  const QString other = QStringLiteral("/dev/shm");
  struct stat a, b;
  // A plain rename cannot cross file systems, so the move has to copy and then delete. That path
  // is reached only if both folders exist and report different device numbers; otherwise the test
  // is skipped.
  if (stat(QFile::encodeName(files.Path()).constData(), &a) != 0 ||
      stat(QFile::encodeName(other).constData(), &b) != 0 || a.st_dev == b.st_dev)
    GTEST_SKIP() << "no second file system at hand";
  QTemporaryDir target(other + "/moveXXXXXX");
  const QString source = files.Write("tree/file.txt", "moved");
  const FileOperations::Outcome outcome = FileOperations::Paste({files.Path("tree")}, target.path(), true);
  EXPECT_TRUE(outcome.Ok());
  EXPECT_EQ(ShellTestFiles::Read(target.path() + "/tree/file.txt"), "moved");
  EXPECT_FALSE(QFileInfo::exists(files.Path("tree")));
}

TEST(FileOperations, RenameRefusesBadNamesAndExistingOnes) {
  ShellTestFiles files;
  const QString path = files.Write("a.txt", "a");
  files.Write("b.txt", "b");
  // Blank names, the two dot entries, a name with a slash that would lead into another folder, and
  // a name already in use. Each refusal must also fill in the error text.
  for (const QString& bad :
       {QString(""), QString(" "), QString("."), QString(".."), QString("x/y"), QString("b.txt")}) {
    QString error;
    EXPECT_FALSE(FileOperations::Rename(path, bad, &error)) << bad.toStdString();
    EXPECT_FALSE(error.isEmpty());
  }
  EXPECT_EQ(ShellTestFiles::Read(files.Path("a.txt")), "a");
  EXPECT_EQ(ShellTestFiles::Read(files.Path("b.txt")), "b");
  QString error;
  // The same path still works as the source because none of the refused attempts moved the file.
  EXPECT_TRUE(FileOperations::Rename(path, "名前.txt", &error));
  EXPECT_EQ(ShellTestFiles::Read(files.Path("名前.txt")), "a");
}

TEST(FileOperations, DeleteRemovesTreesButNotWhatALinkPointsTo) {
  ShellTestFiles files;
  files.Write("tree/deep/file", "x");
  const QString kept = files.Write("outside/kept.txt", "kept");
  // The link leads to a folder outside the deleted tree. Deletion has to remove the link itself
  // and not walk through it.
  QFile::link(files.Path("outside"), files.Path("link"));
  const FileOperations::Outcome outcome = FileOperations::Delete({files.Path("tree"), files.Path("link")});
  EXPECT_TRUE(outcome.Ok());
  EXPECT_FALSE(QFileInfo::exists(files.Path("tree")));
  // isSymLink looks at the link itself, whereas exists would follow it to the target.
  EXPECT_FALSE(QFileInfo(files.Path("link")).isSymLink());
  EXPECT_EQ(ShellTestFiles::Read(kept), "kept");
}

TEST(FileOperations, FailureTextListsOneItemPerLine) {
  EXPECT_EQ(FileOperations::FailureText("失敗しました。", {"a: x", "b: y"}), "失敗しました。\n\na: x\nb: y");
}
