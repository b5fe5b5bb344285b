/*
 * Checks the general helpers and the save dialog's naming rule through their return values. The
 * path, listing and deletion tests build small real trees in temporary folders, since their
 * results depend on what is on disk. The key filter runs through a table, and the text cutting
 * test measures its limits with the same font metrics it passes in, so it needs no fixed pixel
 * widths.
 */
#include "core/SaveDialogR.h"
#include "core/Useful_R.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QTemporaryDir>

namespace {

// A failed ASSERT here leaves only this helper. The calling test goes on without the file.
void Touch(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

TEST(UsefulR, GetLongPathSpellsComponentsAsStored) {
  QTemporaryDir dir;
  QDir(dir.path()).mkpath("Photos/Summer");
  Touch(dir.filePath("Photos/Summer/Beach.JPG"));
  const QString stored = dir.path() + "/Photos/Summer/Beach.JPG";
  EXPECT_EQ(GetLongPath(dir.path() + "/photos/summer/beach.jpg"), stored);
  // A trailing slash is dropped, except for the root, which would otherwise become empty.
  // Components that do not exist keep the spelling they were given.
  EXPECT_EQ(GetLongPath(dir.path() + "/PHOTOS/summer/"), dir.path() + "/Photos/Summer");
  EXPECT_EQ(GetLongPath("/"), "/");
  EXPECT_EQ(GetLongPath(dir.path() + "/missing/Thing/"), dir.path() + "/missing/Thing");
}

TEST(UsefulR, ListFolderGivesFoldersThenFilesByNameIgnoringCase) {
  QTemporaryDir dir;
  Touch(dir.filePath("b.txt"));
  Touch(dir.filePath("a.txt"));
  Touch(dir.filePath("C.png"));
  QDir(dir.path()).mkdir("A");
  QDir(dir.path()).mkdir("z");
  QStringList list;
  // Attribute 0 still lists folders, and "*.*" also matches names without a dot, so the result is
  // two folders plus three files.
  EXPECT_EQ(ListFolder(dir.path(), "*.*", 0, list, false), 5);
  EXPECT_EQ(list, (QStringList{"A", "z", "a.txt", "b.txt", "C.png"}));
  // The mask ignores case, the last argument asks for full paths, and the list is refilled, not
  // appended to.
  EXPECT_EQ(ListFolder(dir.path(), "*.TXT", faAnyFile, list, true), 2);
  EXPECT_EQ(list, (QStringList{dir.filePath("a.txt"), dir.filePath("b.txt")}));
  // Without the folder bit only plain files come back.
  EXPECT_EQ(ListFolder(dir.path(), "*", faReadOnly, list, false), 3);
}

TEST(UsefulR, DeleteTreeRemovesReadOnlyFilesAndFolders) {
  QTemporaryDir dir;
  const QString root = dir.filePath("tree");
  QDir().mkpath(root + "/sub/deeper");
  Touch(root + "/sub/deeper/locked.txt");
  Touch(root + "/top.txt");
  QFile::setPermissions(root + "/sub/deeper/locked.txt", QFile::ReadOwner);
  // Removing a file needs write permission on its folder, not on the file. This line is therefore
  // the real obstacle: "deeper" must become writable before locked.txt can go.
  QFile::setPermissions(root + "/sub/deeper", QFile::ReadOwner | QFile::ExeOwner);
  // With false the tree is emptied but its root stays; with true the root goes too. A path that
  // never existed counts as deleted.
  EXPECT_TRUE(DeleteTree(root, false));
  EXPECT_TRUE(QFileInfo(root).isDir());
  EXPECT_FALSE(FolderHasEntries(root));
  EXPECT_TRUE(DeleteTree(root, true));
  EXPECT_FALSE(QFileInfo::exists(root));
  EXPECT_TRUE(DeleteTree(dir.filePath("never-there"), true));
}

TEST(UsefulR, SmallStringAndPathHelpers) {
  EXPECT_EQ(ReplaceAll(" ", "+", "a  b"), "a++b");
  EXPECT_EQ(ReplaceAll("aa", "a", "aaaa"), "aa");  // replaced text is not searched again
  // An empty search text leaves the input as it is.
  EXPECT_EQ(ReplaceAll("", "x", "abc"), "abc");
  EXPECT_EQ(IncludeBackslash("/home/user"), "/home/user/");
  EXPECT_EQ(IncludeBackslash("/"), "/");
  EXPECT_TRUE(GetTempDir().endsWith('/'));
  EXPECT_TRUE(GetIniPath().startsWith(GetExeDir()));
  // The far edges count as inside: 10 + 5 = 15 is accepted and 16 is not. QRect::contains would
  // already stop at 14.
  EXPECT_TRUE(PointInRect(QRect(10, 10, 5, 5), QPoint(15, 15)));
  EXPECT_FALSE(PointInRect(QRect(10, 10, 5, 5), QPoint(16, 12)));
  EXPECT_EQ(GetWindowsVersionCode(), 12);
  EXPECT_TRUE(IsWinNT());
  EXPECT_FALSE(FileTimeToDateTime(0x0000000012345678ULL).isValid());
  // The count is in steps of 100 ns from 1601: divided by 10000000 it gives 11644473600 seconds,
  // or 134774 days, which ends at the start of 1970.
  EXPECT_EQ(FileTimeToDateTime(116444736000000000ULL).toUTC(), QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
}

// One key press: text is what the field already holds, key is the character typed, and passes
// tells whether it may go in.
struct KeyCase {
  const char* text;
  int decimals;
  char key;
  bool allowNegative;
  bool ctrl;
  bool passes;
};

TEST(UsefulR, FilterNumericKeyFollowsItsRules) {
  // With two decimals, "1.5" still takes a 7 but "1.50" does not. With zero decimals the point is
  // refused, yet digits after an existing point are not counted. Enter and Backspace pass, as does
  // a letter while ctrl is set.
  const KeyCase cases[] = {
      {"12", 0, '3', false, false, true},    {"12", 0, 'a', false, false, false},  {"12", 0, 'a', false, true, true},
      {"12", 0, '\r', false, false, true},   {"12", 0, '\b', false, false, true},  {"", 0, '-', false, false, false},
      {"", 0, '-', true, false, true},       {"-1", 0, '-', true, false, false},   {"1", 0, '.', false, false, false},
      {"1", 2, '.', false, false, true},     {"1.5", 2, '.', false, false, false}, {"1.5", 2, '7', false, false, true},
      {"1.50", 2, '7', false, false, false}, {"1.50", 0, '7', false, false, true},
  };
  for (const KeyCase& c : cases) {
    // The filter takes the key by reference and refuses it by making it null, so each case needs
    // its own QChar.
    QChar key(c.key);
    FilterNumericKey(c.text, c.decimals, key, c.allowNegative, c.ctrl);
    EXPECT_EQ(!key.isNull(), c.passes) << c.text << " + '" << c.key << "'";
  }
}

TEST(UsefulR, EllipsisTextCutsToFitAndKeepsWholeCharacters) {
  const QFontMetrics metrics(QFont("DejaVu Sans", 10));
  const QString text = "A long file name for a small box.txt";
  EXPECT_EQ(EllipsisText(metrics, "short", 1000), "short");
  const int width = metrics.horizontalAdvance("A long file...");
  const QString cut = EllipsisText(metrics, text, width);
  EXPECT_TRUE(cut.endsWith("..."));
  EXPECT_LE(metrics.horizontalAdvance(cut), width);
  // Without its three dots the result must be an unchanged beginning of the text.
  EXPECT_TRUE(text.startsWith(cut.chopped(3)));
  // Never fewer than two characters before the dots, however narrow.
  EXPECT_EQ(EllipsisText(metrics, text, 1), "A ...");
  const QString japanese =
      EllipsisText(metrics, "日本語のとても長いファイル名", metrics.horizontalAdvance("日本語の..."));
  EXPECT_TRUE(japanese.endsWith("..."));
  EXPECT_TRUE(QString("日本語のとても長いファイル名").startsWith(japanese.chopped(3)));
}

TEST(SaveDialogR, NameFollowsTheChosenType) {
  // Descriptions and masks alternate between the bars, and the type index counts pairs from 1. The
  // six pieces here make three pairs.
  const QString filter = "ビットマップ (*.bmp)|*.bmp|JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg|すべてのファイル (*.*)|*.*";
  EXPECT_EQ(TSaveDialogR::NameForType(filter, 1, "/tmp/photo.png"), "photo.bmp");
  // The first mask of a type with several supplies the extension. "*.*" supplies none, so
  // photo.png keeps its own.
  EXPECT_EQ(TSaveDialogR::NameForType(filter, 2, "photo.png"), "photo.jpg");
  EXPECT_EQ(TSaveDialogR::NameForType(filter, 3, "photo.png"), "photo.png");
  EXPECT_EQ(TSaveDialogR::NameForType(filter, 1, "noext"), "noext.bmp");
  // An existing folder is not a file name, so the result is empty.
  EXPECT_EQ(TSaveDialogR::NameForType(filter, 1, QDir::tempPath()), "");
  EXPECT_EQ(TSaveDialogR::PairCount(filter), 3);
}

}  // namespace
