/*
 * Checks how a folder is read, sorted and delivered, first through the direct calls and then
 * through a FolderLister that reports by signals. Start takes a number that comes back as the
 * first signal argument, which tells a current listing from a superseded one. The large listings
 * create their files in reverse order, so a result in the right order must come from sorting.
 * Errors are system error numbers, with 0 for success.
 */
#include "platform/shell/FolderLister.h"

#include "ShellTestFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>

#include <cerrno>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

namespace {

QStringList Names(const QVector<FolderEntry>& rows) {
  QStringList names;
  for (const FolderEntry& row : rows)
    names.append(row.name);
  return names;
}

// Sets access and modification time to the same second. Creating something inside a folder later
// would renew that folder's time, so this has to come last for each path.
void SetTime(const QString& path, time_t when) {
  const utimbuf times{when, when};
  utime(QFile::encodeName(path).constData(), &times);
}

}  // namespace

TEST(FolderLister, ReadsNamesSizesAndKinds) {
  ShellTestFiles files;
  files.Write("small.txt", 10);
  files.MakeFolder("sub");
  // This target does not exist. The link must be listed all the same, or the user could not see or
  // delete it.
  QFile::link(files.Path("gone"), files.Path("dangling"));
  QFile::link(files.Path("sub"), files.Path("tosub"));
  const FolderLister::Result result = FolderLister::ReadFolder(files.Path());
  ASSERT_EQ(result.error, 0);
  QHash<QString, FolderEntry> byName;
  for (const FolderEntry& row : result.entries)
    byName.insert(row.name, row);
  // The two files or folders and the two links only; the entries "." and ".." are not rows.
  ASSERT_EQ(byName.size(), 4);
  EXPECT_EQ(byName["small.txt"].size, 10);
  EXPECT_FALSE(byName["small.txt"].isDir);
  EXPECT_TRUE(byName["sub"].isDir);
  // -1 marks a folder size that has not been worked out, as distinct from an empty file's 0.
  EXPECT_EQ(byName["sub"].size, -1);
  EXPECT_TRUE(byName["dangling"].isLink);
  EXPECT_TRUE(byName["tosub"].isDir && byName["tosub"].isLink);
}

TEST(FolderLister, MissingFolderGivesTheError) {
  EXPECT_EQ(FolderLister::ReadFolder("/no/such/folder/here").error, ENOENT);
}

TEST(FolderLister, SortsFoldersFirstByEachColumn) {
  ShellTestFiles files;
  // Names, sizes and times are chosen so that the columns give different orders. By size the files
  // come as 100, 200, 300, while the folders, both at -1, fall back to their names. Reversing
  // turns the order within folders and within files, but folders stay on top. alpha comes before
  // Zeta only because case is ignored.
  SetTime(files.MakeFolder("Zeta"), 5000);
  SetTime(files.MakeFolder("alpha"), 4000);
  SetTime(files.Write("b.txt", 300), 3000);
  SetTime(files.Write("A.png", 100), 1000);
  SetTime(files.Write("c.doc", 200), 2000);
  const QVector<FolderEntry> listed = FolderLister::ReadFolder(files.Path()).entries;
  struct Case {
    FolderSort sort;
    QStringList order;
  } cases[] = {
      {{FolderSort::Name, false}, {"alpha", "Zeta", "A.png", "b.txt", "c.doc"}},
      {{FolderSort::Name, true}, {"Zeta", "alpha", "c.doc", "b.txt", "A.png"}},
      {{FolderSort::Size, false}, {"alpha", "Zeta", "A.png", "c.doc", "b.txt"}},
      {{FolderSort::Date, true}, {"Zeta", "alpha", "b.txt", "c.doc", "A.png"}},
  };
  for (const Case& c : cases) {
    // Apply sorts in place, so each case starts from a copy of the listing as it was read.
    QVector<FolderEntry> rows = listed;
    c.sort.Apply(rows);
    EXPECT_EQ(Names(rows), c.order) << int(c.sort.column) << c.sort.descending;
  }
  QVector<FolderEntry> byType = listed;
  FolderSort{FolderSort::Type, false}.Apply(byType);
  // Type names depend on the system, so only their order is checked. Rows 0 and 1 are the folders;
  // the first pair compared is rows 2 and 3, both files.
  for (int i = 3; i < byType.size(); ++i)
    EXPECT_LE(byType[i - 1].typeName.compare(byType[i].typeName, Qt::CaseInsensitive), 0);
}

TEST(FolderLister, DeliversSortedRowsOffTheUiThreadAndDropsSupersededOnes) {
  ShellTestFiles files;
  // Padding to four digits makes text order equal to number order.
  for (int i = 0; i < 300; ++i)
    files.Write(QString("f%1.txt").arg(299 - i, 4, 10, QChar('0')), 1);
  FolderLister lister;
  QSignalSpy listed(&lister, &FolderLister::Listed);
  // This listing is overtaken by the next Start at once, so number 1 must never be delivered.
  lister.Start("/usr/share", FolderSort{}, 1);
  lister.Start(files.Path(), FolderSort{FolderSort::Name, true}, 2);
  ASSERT_TRUE(listed.wait(5000));
  // A late signal from the superseded listing would turn up in this extra wait.
  EXPECT_FALSE(listed.wait(200));
  ASSERT_EQ(listed.size(), 1);
  EXPECT_EQ(listed.first().at(0).toULongLong(), 2u);
  EXPECT_EQ(listed.first().at(2).toInt(), 0);
  const QStringList names = Names(listed.first().at(1).value<QVector<FolderEntry>>());
  ASSERT_EQ(names.size(), 300);
  EXPECT_EQ(names.first(), "f0299.txt");
  // Descending order is checked as ascending order read from the end.
  EXPECT_TRUE(std::is_sorted(names.rbegin(), names.rend()));
}

// The head handed out before the rest is sorted is exactly the prefix of
// the whole order, whatever the case, script or kind of the names.
TEST(FolderLister, HeadOfTheOrderIsThePrefixOfTheWholeOrder) {
  const QStringList names = {"b", "B", "a",  "ä", "Ä",  "日本", "Zeta",  "zeta",  "alpha",    "Alpha",   "é",
                             "E", "e", "10", "9", "_x", "~y",   "Ωmega", "ωmega", "file.TXT", "file.txt"};
  QVector<FolderEntry> rows;
  for (int i = 0; i < 30; ++i)
    for (const QString& name : names) {
      FolderEntry row;
      // Each name gets one of three digits, so every resulting name occurs ten times among the 630
      // rows. With so many ties, the head matches the whole only if equal rows are always ranked
      // the same way.
      row.name = name + QString::number(i % 3);
      row.isDir = (i + row.name.size()) % 4 == 0;
      rows.append(row);
    }
  for (const FolderSort sort : {FolderSort{FolderSort::Name, false}, FolderSort{FolderSort::Name, true}}) {
    // Order leaves the rows where they are and returns their indices in sorted order.
    const std::vector<int> whole = sort.Order(rows);
    // A single row, a small head, a screenful, and all the rows, where nothing is left to sort
    // afterwards.
    for (size_t size : {size_t(1), size_t(7), size_t(200), size_t(rows.size())}) {
      std::vector<int> head;
      // The keys are appended in row order so that key and row share an index.
      FolderNameKeys keys;
      for (const FolderEntry& row : rows)
        keys.Append(row.name);
      const std::vector<int> order =
          sort.Order(rows, &keys, size, [&](const std::vector<int>& first) { head = first; });
      EXPECT_EQ(order, whole) << size;
      ASSERT_EQ(head.size(), size);
      EXPECT_TRUE(std::equal(head.begin(), head.end(), whole.begin())) << size;
    }
  }
}

TEST(FolderLister, SubfoldersAndFolderSize) {
  ShellTestFiles files;
  files.MakeFolder("b");
  files.MakeFolder("A");
  files.MakeFolder(".hidden");
  files.Write("file", 1);
  files.Write("b/x", 1000);
  files.Write("b/deep/y", 24);
  EXPECT_EQ(FolderLister::ReadSubfolders(files.Path(), false), (QStringList{"A", "b"}));
  EXPECT_EQ(FolderLister::ReadSubfolders(files.Path(), true), (QStringList{".hidden", "A", "b"}));
  // 1000 bytes in b/x and 24 in b/deep/y: the size includes all levels below the folder.
  EXPECT_EQ(FolderLister::FolderSize(files.Path("b")), 1024);
}

TEST(FolderLister, NamesComeFirstThenTheirStatsInTheSameOrder) {
  ShellTestFiles files;
  for (int i = 0; i < 2500; ++i)
    files.Write(QString("n%1").arg(2499 - i, 4, 10, QChar('0')), i % 7);
  files.MakeFolder("zz folder");
  FolderLister lister;
  QSignalSpy head(&lister, &FolderLister::NamedHead);
  QSignalSpy named(&lister, &FolderLister::Named);
  QSignalSpy statted(&lister, &FolderLister::Statted);
  // The last argument asks for delivery in steps: NamedHead, then Named with the full order, then
  // Statted with sizes and kinds.
  lister.Start(files.Path(), FolderSort{}, 3, true);
  // Waiting for the last of the three signals is enough, as the other two have been recorded by
  // then.
  ASSERT_TRUE(statted.wait(5000));
  ASSERT_EQ(named.size(), 1);
  const QVector<FolderEntry> rows = named.first().at(1).value<QVector<FolderEntry>>();
  // The first screen came ahead of the rest, as the first rows of the whole.
  ASSERT_EQ(head.size(), 1);
  const QVector<FolderEntry> first = head.first().at(1).value<QVector<FolderEntry>>();
  ASSERT_EQ(first.size(), 200);
  for (int at = 0; at < first.size(); ++at)
    EXPECT_EQ(first[at].name, rows[at].name) << at;
  const QVector<FolderStat> stats = statted.first().at(1).value<QVector<FolderStat>>();
  ASSERT_EQ(rows.size(), 2501);
  // A stat has no name of its own and belongs to the row with the same index, so both lists must
  // agree in length and order.
  ASSERT_EQ(stats.size(), rows.size());
  EXPECT_EQ(rows.first().name, "zz folder");
  EXPECT_TRUE(stats.first().isDir);
  // Row 0 is the folder, so row at holds number at - 1, which was written when i was 2499 - (at -
  // 1). Row 2 is n0001, written at i = 2498, and 2498 % 7 gives 6 bytes.
  for (int at = 1; at < rows.size(); ++at) {
    ASSERT_TRUE(stats[at].present);
    EXPECT_EQ(rows[at].name, QString("n%1").arg(at - 1, 4, 10, QChar('0')));
    EXPECT_EQ(stats[at].size, (2499 - (at - 1)) % 7) << at;
  }
}

// Read permission without search permission gave the names but no stat, so
// the list came out empty without a word. Root searches anyway, so the
// lister runs in a child that has become an ordinary user.
TEST(FolderLister, AFolderThatCannotBeSearchedIsUnreadableNotEmpty) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root to run the lister as another user";
  ShellTestFiles files;
  const QString folder = files.MakeFolder("names-only");
  files.Write("names-only/a.txt", 1);
  // The surrounding folder must be open to other users, or the child would fail there and never
  // reach the folder under test.
  ASSERT_EQ(::chmod(QFile::encodeName(files.Path()).constData(), 0755), 0);
  // 0444 lets a user list the names but not reach the files behind them, so reading succeeds and
  // each stat is denied.
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0444), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit on every path. Returning would run the rest of the test program
  // a second time and delete the files under the parent.
  if (child == 0) {
    // The group has to change first, because after setuid the process no longer has the right to
    // do it.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0)
      ::_exit(2);
    // The folder around it is listable, so the failure below is the folder's own.
    if (FolderLister::ReadFolder(files.Path()).error != 0)
      ::_exit(3);
    const FolderLister::Result result = FolderLister::ReadFolder(folder);
    ::_exit(result.error == EACCES && result.entries.isEmpty() ? 0 : 1);
  }
  int status = 0;
  // The child must have finished before the permissions are restored, or it could see the folder
  // already open.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::chmod(QFile::encodeName(folder).constData(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "1: listed as empty without the error, 2: could not change user, 3: temporary folder out of reach";
}
