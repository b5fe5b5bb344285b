/*
 * Checks the name patterns alone through a table, then whole searches over real files by name,
 * size, date and contained text. Names runs a search to its end and returns sorted relative paths,
 * so expectations do not depend on the order in which folders are read. Several tests change one
 * criteria object step by step, so a limit stays in force for later checks until it is reset.
 */
#include "platform/shell/FileSearch.h"
#include "platform/shell/SearchPattern.h"

#include "ShellTestFiles.h"

#include <gtest/gtest.h>

#include <QStringEncoder>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One row of the pattern table; fold asks for upper and lower case and full and half width to
// count as equal.
struct PatternCase {
  const char* pattern;
  bool fold;
  const char* name;
  bool matches;
};

// Cutting folder.size() + 1 characters drops the folder and its slash, so criteria.folder must not
// end in a slash. The null argument means that the search cannot be cancelled.
QStringList Names(const FileSearchCriteria& criteria, FileSearchCounts* counts = nullptr) {
  QStringList names;
  const FileSearchCounts result = FileSearch::Run(
      criteria, nullptr, [&](FoundFile&& file) { names.append(file.path.mid(criteria.folder.size() + 1)); });
  if (counts)
    *counts = result;
  names.sort();
  return names;
}

// The encoding is looked up by name at run time; the Japanese ones other than Unicode need a Qt
// built with ICU.
QByteArray Encoded(const char* encoding, const QString& text) {
  QStringEncoder encoder(encoding);
  return encoder.encode(text);
}

}  // namespace

TEST(SearchPattern, MatchesWildcardsPartsAndFoldedForms) {
  // A pattern without wildcards matches a part of the name, so "port" finds "Report 2026.txt",
  // while one with wildcards must cover the whole name: "pooto" fits "p?oto" but lacks the dot.
  // Folding can change the length, as half-width "ｶﾞ" is two characters and "ガ" one. In "a*b*c"
  // the second star has to stretch over "YbZ" to reach the final c.
  const PatternCase cases[] = {
      {"*.jpg;*.png", true, "Photo.JPG", true},
      {"*.jpg;*.png", true, "photo.png", true},
      {"*.jpg;*.png", true, "photo.jpeg", false},
      {"*.jpg", false, "Photo.JPG", false},
      {"p?oto.*", true, "photo.gif", true},
      {"p?oto.*", true, "pooto", false},
      {"port", true, "Report 2026.txt", true},
      {"port", false, "REPORT.txt", false},
      {"ＡＢＣ", true, "abc.txt", true},
      {"abc", true, "ＡＢＣ.txt", true},
      {"ＡＢＣ", false, "abc.txt", false},
      {"ｶﾀﾛｸﾞ", true, "カタログ.kvc", true},
      {"ﾊﾟｿｺﾝ ｶﾞｲﾄﾞ", true, "パソコン　ガイド.pdf", true},
      {"ｶﾞ", false, "ガ", false},
      {"*", true, "anything", true},
      {"", true, "anything", true},
      {" *.txt ; ", true, "a.txt", true},
      {"a*b*c", true, "aXbYbZc", true},
      {"a*b*c", true, "aXbYbZ", false},
  };
  for (const PatternCase& c : cases)
    EXPECT_EQ(SearchPattern(QString::fromUtf8(c.pattern), c.fold).Matches(QString::fromUtf8(c.name)), c.matches)
        << c.pattern << " / " << c.name;
}

TEST(FileSearch, FindsByNameBelowTheFolderAndOnlyThereWithoutSubfolders) {
  ShellTestFiles files;
  files.Write("a.jpg", 10);
  files.Write("sub/b.JPG", 10);
  files.Write("sub/deeper/c.png", 10);
  files.Write("sub/notes.txt", 10);
  files.Write(".hidden/d.jpg", 10);
  files.Write("sub/.e.jpg", 10);
  FileSearchCriteria criteria;
  criteria.folder = files.Path();
  criteria.namePattern = QStringLiteral("*.jpg;*.png");
  // With hidden off, a leading dot excludes the file .e.jpg and also everything below the folder
  // .hidden, although d.jpg itself has an ordinary name.
  EXPECT_EQ(Names(criteria), (QStringList{"a.jpg", "sub/b.JPG", "sub/deeper/c.png"}));
  criteria.hidden = true;
  EXPECT_EQ(Names(criteria), (QStringList{".hidden/d.jpg", "a.jpg", "sub/.e.jpg", "sub/b.JPG", "sub/deeper/c.png"}));
  criteria.hidden = false;
  criteria.subfolders = false;
  EXPECT_EQ(Names(criteria), QStringList{"a.jpg"});
}

TEST(FileSearch, SizeAndDateRangesNarrowTheResult) {
  ShellTestFiles files;
  const QString small = files.Write("small.bin", 100);
  files.Write("large.bin", 5000);
  const QString old = files.Write("old.bin", 3000);
  // Access and modification time, in that order, both as seconds since 1970. The other files keep
  // their fresh time, so a limit of 1500000000 falls between them and old.bin.
  struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};  // 2001
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(old).constData(), times, 0), 0);
  FileSearchCriteria criteria;
  criteria.folder = files.Path();
  criteria.minSize = 1000;
  EXPECT_EQ(Names(criteria), (QStringList{"large.bin", "old.bin"}));
  criteria.modifiedFrom = 1500000000;
  EXPECT_EQ(Names(criteria), QStringList{"large.bin"});
  // -1 lifts the lower size limit and the smallest qint64 lifts the date limit, leaving only the
  // maximum of 200 bytes, which the 100-byte file meets.
  criteria.minSize = -1;
  criteria.maxSize = 200;
  criteria.modifiedFrom = std::numeric_limits<qint64>::min();
  EXPECT_EQ(Names(criteria), QStringList{QFileInfo(small).fileName()});
}

TEST(FileSearch, FindsTextInEveryEncodingTheTextViewerReads) {
  ShellTestFiles files;
  const QString words = QStringLiteral("会議の議事録：来週の予定");
  files.Write("utf8.txt", words.toUtf8());
  files.Write("sjis.txt", Encoded("windows-31j", words));
  files.Write("euc.txt", Encoded("EUC-JP", words));
  // The encoder writes no byte order mark unless asked, so the two bytes that mark little-endian
  // UTF-16 are put in front by hand.
  files.Write("utf16.txt", QByteArray("\xFF\xFE") + Encoded("UTF-16LE", words));
  files.Write("other.txt", QStringLiteral("関係のない文章です。").toUtf8());
  // In CP932 "ソ" is 0x83 0x5C: its trail byte is a backslash, not text.
  files.Write("trail.txt", Encoded("windows-31j", QStringLiteral("ソフト")));
  FileSearchCriteria criteria;
  criteria.folder = files.Path();
  criteria.text = QStringLiteral("議事録");
  EXPECT_EQ(Names(criteria), (QStringList{"euc.txt", "sjis.txt", "utf16.txt", "utf8.txt"}));
  // The search text is one backslash. Comparing raw bytes would find it in trail.txt; comparing
  // decoded text does not.
  criteria.text = QStringLiteral("\\");
  EXPECT_EQ(Names(criteria), QStringList{});
  // The last argument folds width as well as case: full-width "ｗｏｒｌｄ" finds "World" with it, and
  // plain "world" does not without it.
  EXPECT_TRUE(FileSearch::ContainsText("Hello World", QStringLiteral("ｗｏｒｌｄ"), true));
  EXPECT_FALSE(FileSearch::ContainsText("Hello World", QStringLiteral("world"), false));
}

TEST(FileSearch, SkipsAndCountsLoopsAndUnreadableFoldersAndNeverOpensAFifo) {
  ShellTestFiles files;
  files.Write("top/a.txt", QByteArray("needle"));
  files.MakeFolder("top/locked");
  files.Write("top/locked/b.txt", QByteArray("needle"));
  // The link leads from top to its parent, which contains top again, so following it blindly would
  // never end.
  ASSERT_EQ(::symlink("..", QFile::encodeName(files.Path("top/loop")).constData()), 0);
  // Opening a FIFO for reading waits until somebody writes to it, so a search that opened this one
  // would hang.
  ASSERT_EQ(::mkfifo(QFile::encodeName(files.Path("top/pipe.txt")).constData(), 0600), 0);
  ::chmod(QFile::encodeName(files.Path("top/locked")).constData(), 0);
  // Root may read the folder in spite of mode 0, so the outcome is probed while the folder is
  // locked and picks the expectation below.
  const bool rootReadsAnyway = ::access(QFile::encodeName(files.Path("top/locked")).constData(), R_OK) == 0;

  FileSearchCriteria criteria;
  criteria.folder = files.Path("top");
  criteria.text = QStringLiteral("needle");
  FileSearchCounts counts;
  // Permission is given back straight after the search, before a failing check could leave the
  // test with a folder that cannot be cleaned up.
  const QStringList found = Names(criteria, &counts);
  ::chmod(QFile::encodeName(files.Path("top/locked")).constData(), 0700);
  EXPECT_EQ(counts.loops, 1);
  if (rootReadsAnyway) {
    EXPECT_EQ(found, (QStringList{"a.txt", "locked/b.txt"}));
  } else {
    EXPECT_EQ(found, QStringList{"a.txt"});
    EXPECT_EQ(counts.unreadable, 1);
  }
  EXPECT_EQ(counts.found, found.size());
}

TEST(FileSearch, ACancelledSearchStopsAndSaysSo) {
  ShellTestFiles files;
  for (int i = 0; i < 50; ++i)
    files.Write(QStringLiteral("f%1/x.txt").arg(i), QByteArray("text"));
  std::atomic<bool> cancel{false};
  FileSearchCriteria criteria;
  criteria.folder = files.Path();
  int reported = 0;
  // Raising the flag from inside the callback, at the third of 50 files, cancels in the middle of
  // the search whatever the speed of the machine.
  const FileSearchCounts counts = FileSearch::Run(criteria, &cancel, [&](FoundFile&&) {
    if (++reported == 3)
      cancel = true;
  });
  EXPECT_TRUE(counts.cancelled);
  EXPECT_LT(reported, 100);
}
