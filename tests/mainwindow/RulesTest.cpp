/*
 * Checks the rules behind the window's texts, names, command lines and layout by calling them
 * directly with literal input, so no window, settings file or program home is set up. Larger cases
 * are tables of input and expected result, run in a loop that prints the failing input. The tests
 * share no state. The mode tests are the ones where order counts, since each step there builds on
 * what the same object remembered before.
 */
#include "mainwindow/CommandRules.h"
#include "mainwindow/FolderMoniker.h"
#include "mainwindow/StatusText.h"
#include "mainwindow/WindowModes.h"

#include <gtest/gtest.h>

// The pairs sit on both sides of a format change. 10188 / 1024 is 9.949 and rounds to 9.95KB,
// while 10189 / 1024 is 9.9502 and moves to one decimal as 10.0KB. 101888 is exactly 99.5 KB and
// becomes 100KB; 1018880 is exactly 995 KB and moves on to 0.97MB. For megabytes the first change
// comes at 9.5 instead of 9.95, so 9961472 reads 9.5MB where one byte less reads 9.50MB. The last
// row is the largest quint32.
TEST(FormatSize, ChangesFormatWhereTheRoundedValueReachesTheNextPowerOfTen) {
  const struct {
    quint32 n;
    const char* text;
  } cases[] = {
      {0, "0バイト"},     {999, "999バイト"},    {1000, "0.98KB"},     {10188, "9.95KB"},       {10189, "10.0KB"},
      {101887, "99.5KB"}, {101888, "100KB"},     {1018879, "995KB"},   {1018880, "0.97MB"},     {9961471, "9.50MB"},
      {9961472, "9.5MB"}, {104333311, "99.5MB"}, {104333312, "100MB"}, {4294967295u, "4096MB"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatSize(c.n), QString::fromUtf8(c.text)) << c.n;
}

// With nothing selected the text counts all objects; with a selection it counts the selected ones.
// 999 bytes adds no size to the text, whereas 2000 / 1024 = 1.953 adds 1.95KB. A size of -1 gives
// an empty text, not a zero.
TEST(StatusText, ObjectCountAndSelectionSize) {
  EXPECT_EQ(TStatusText::ObjectsText(7, 0, 0), QStringLiteral("7 個のオブジェクト"));
  EXPECT_EQ(TStatusText::ObjectsText(7, 1, 999), QStringLiteral("1 個のオブジェクトを選択"));
  EXPECT_EQ(TStatusText::ObjectsText(7, 3, 2000), QStringLiteral("3 個のオブジェクトを選択 (1.95KB)"));
  EXPECT_EQ(TStatusText::SizeText(999), QStringLiteral("999バイト"));
  EXPECT_EQ(TStatusText::SizeText(-1), QString());
}

// The first argument picks the base name, 0 for a folder and 1 for a file. The first free number
// from 2 up is used, and an existing folder name does not push the file name to a number because
// the base names differ.
TEST(CommandRules, NewItemNamesCountUpFromTwo) {
  EXPECT_EQ(TCommandRules::NewItemName(0, {}), QStringLiteral("新しいフォルダ"));
  EXPECT_EQ(TCommandRules::NewItemName(0, {QStringLiteral("新しいフォルダ")}), QStringLiteral("新しいフォルダ (2)"));
  EXPECT_EQ(TCommandRules::NewItemName(0, {QStringLiteral("新しいフォルダ"), QStringLiteral("新しいフォルダ (2)")}),
            QStringLiteral("新しいフォルダ (3)"));
  EXPECT_EQ(TCommandRules::NewItemName(1, {QStringLiteral("新しいフォルダ")}), QStringLiteral("新しいファイル"));
}

// Tags are passed as plain numbers and cast to ToolTag. 4, 5, 9 and 10 appear in neither list, so
// this test settles nothing about them.
TEST(CommandRules, ToolsThatKeepFolders) {
  const int kept[] = {1, 6, 7, 11, 13, 14};
  const int dropped[] = {2, 3, 8, 12, 15, 16, 17, 18, 19};
  for (int tag : kept)
    EXPECT_TRUE(TCommandRules::KeepsFolders(ToolTag(tag))) << tag;
  for (int tag : dropped)
    EXPECT_FALSE(TCommandRules::KeepsFolders(ToolTag(tag))) << tag;
}

// %1 stands for the folder, %2 for the bare names joined with ";", and %3 for the full paths. An
// argument left empty by its placeholder is dropped, as in the first row. A lone %3 grows into one
// argument per path, but inside a longer argument the paths are quoted and stay within that single
// argument. An empty template gives an empty list.
TEST(CommandRules, GrepCommandLines) {
  const QStringList two{QStringLiteral("/d/a.txt"), QStringLiteral("/d/b c.txt")};
  const struct {
    const char* templ;
    QStringList paths;
    QStringList expected;
  } cases[] = {
      {"/usr/bin/grepper \"%2\"", {}, {QStringLiteral("/usr/bin/grepper")}},
      {"/usr/bin/grepper \"%1\"", {}, {QStringLiteral("/usr/bin/grepper"), QStringLiteral("/d")}},
      {"grepper -n %2", two, {QStringLiteral("grepper"), QStringLiteral("-n"), QStringLiteral("a.txt;b c.txt")}},
      {"grepper %3", two, {QStringLiteral("grepper"), QStringLiteral("/d/a.txt"), QStringLiteral("/d/b c.txt")}},
      {"grepper --in=%3", two, {QStringLiteral("grepper"), QStringLiteral("--in=\"/d/a.txt\" \"/d/b c.txt\"")}},
      // A name holding a placeholder is never substituted again, and ";" or "$(...)" stay text.
      {"grepper %2", {QStringLiteral("/d/%1;$(rm).txt")}, {QStringLiteral("grepper"), QStringLiteral("%1;$(rm).txt")}},
      {"", {}, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TCommandRules::GrepCommand(QString::fromUtf8(c.templ), QStringLiteral("/d"), c.paths), c.expected)
        << c.templ;
}

// A node below the home folder swaps the home path for the MyDocuments moniker, and one below the
// desktop swaps the desktop path likewise. The same kind of real path reached through MyComputer
// is stored as it is. Nodes without a path give back the moniker they carry.
TEST(FolderMoniker, StoresFoldersByHowTheTreeReachesThem) {
  using Kind = ShellNamespace::Kind;
  const QString home = QStringLiteral("/home/u");
  const QString desktop = QStringLiteral("/home/u/Desktop");
  const QString myDocs = QString::fromLatin1(ShellMoniker::MyDocuments);
  const struct {
    TFolderNode node;
    QString expected;
  } cases[] = {
      {{home + QStringLiteral("/Pictures/2024"), {}, 3, Kind::Home, home}, myDocs + QStringLiteral("/Pictures/2024")},
      {{home, {}, 1, Kind::Home, home}, myDocs},
      {{QStringLiteral("/usr/share"), {}, 3, Kind::MyComputer, {}}, QStringLiteral("/usr/share")},
      {{desktop + QStringLiteral("/work"), {}, 1, Kind::FileSystem, desktop + QStringLiteral("/work")},
       QStringLiteral("::{}/work")},
      {{desktop, {}, 0, Kind::Desktop, {}}, QStringLiteral("::{}")},
      {{{}, QString::fromLatin1(ShellMoniker::MyComputer), 1, Kind::MyComputer, {}},
       QString::fromLatin1(ShellMoniker::MyComputer)},
      {{{}, QString::fromLatin1(ShellMoniker::Network), 1, Kind::Network, {}},
       QString::fromLatin1(ShellMoniker::Network)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TFolderMoniker::Of(c.node, desktop), c.expected) << c.node.path.toStdString();
}

TEST(WindowModes, ContentsOnlyKeepsItsOwnBarsAndTheNormalModesTheirs) {
  using enum WindowMode;
  TWindowModes modes;
  modes.Mode = Vertical;
  // Remembered in a normal mode, so both the bars and the width are taken.
  modes.Remember({false, true, false, true, true}, 250);
  EXPECT_EQ(modes.Width0, 250);
  modes.Mode = ContentsOnly;
  EXPECT_EQ(modes.BarsFor(ContentsOnly), (TBarStates{false, false, false, true, false}));
  // The width 999 must not reach Width0: with the contents alone on show there is no list width to
  // remember.
  modes.Remember({true, true, false, true, false}, 999);  // chosen in mode 3
  EXPECT_EQ(modes.Width0, 250);
  modes.Mode = Vertical;
  EXPECT_EQ(modes.BarsFor(Vertical), (TBarStates{false, true, false, true, true}));
  EXPECT_EQ(modes.BarsFor(ContentsOnly), (TBarStates{true, true, false, true, false}));
  modes.Remember(modes.BarsFor(Vertical), -1);  // pane hidden: the width stays
  EXPECT_EQ(modes.Width0, 250);
}

// 3, the contents-only mode, is read back as 1 just like values out of range, so a window does not
// start without its list.
TEST(WindowModes, StoredValuesAndSizesFallBack) {
  const struct { int stored, mode; } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 1}, {-1, 1}, {999, 1}};
  for (const auto& c : cases)
    EXPECT_EQ(int(TWindowModes::StoredMode(c.stored)), c.mode) << c.stored;
  TWindowModes modes;
  modes.Width0 = 600;
  modes.Width1 = 900;
  modes.Height0 = -5;
  // The limit is exclusive: a Width0 of 600 against 600 falls back to the default, while 599
  // further down is kept. Negative sizes fall back too.
  modes.CorrectSizes(600, 400, 800);
  EXPECT_EQ(modes.Width0, TWindowModes::kDefaultWidth0);
  EXPECT_EQ(modes.Width1, TWindowModes::kDefaultWidth1);
  EXPECT_EQ(modes.Height0, TWindowModes::kDefaultHeight0);
  modes.Width0 = 599;
  modes.CorrectSizes(600, 400, 800);
  EXPECT_EQ(modes.Width0, 599);
}
