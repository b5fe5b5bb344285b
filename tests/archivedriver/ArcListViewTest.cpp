#include "DriverTestFiles.h"
#include "archivedriver/ArcJobProgress.h"
#include "archivedriver/ArcListRules.h"
#include "archivedriver/ArcListView.h"
#include "archivedriver/ArcTempFolders.h"
#include "archivedriver/ArchiveCtrls.h"
#include "archivedriver/ArchiveNotifyThread.h"
#include "archivedriver/TArchiveView.h"
#include "core/DateTimeFormat.h"
#include "core/Useful_R.h"
#include "platform/FileName.h"
#include "platform/Launch.h"
#include "platform/ProfileFile.h"
#include "platform/shell/FileJob.h"
#include "platform/shell/ShellClipboard.h"
#include "support/RecordingResponder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTest>
#include <QToolButton>

#include <cstring>
#include <optional>

namespace {

// One entry record as a module fills it.
std::array<char, TArchiveItem::RecordSize> Record(const char* name, quint32 size = 0, quint16 ratio = 0,
                                                  quint16 date = 0, quint16 time = 0) {
  // The record starts zeroed and strncpy stops one byte short of the field, so the name keeps its
  // terminator; a name too long for the field is cut.
  std::array<char, TArchiveItem::RecordSize> record{};
  TArcEntryInfo info{};
  info.dwOriginalSize = size;
  info.wRatio = ratio;
  info.wDate = date;
  info.wTime = time;
  std::strncpy(info.szFileName, name, sizeof info.szFileName - 1);
  std::memcpy(record.data(), &info, sizeof info);
  return record;
}

// Catches what the list hands to the desktop.
struct Opened {
  QStringList documents;
  Opened() {
    Launch::SetInterceptor([this](const LaunchRequest& request) {
      documents << request.target;
      return true;
    });
  }
  // The interceptor captured this, so it has to be taken out before the object goes. Keep an
  // Opened in scope for as long as the test may open documents.
  ~Opened() { Launch::SetInterceptor(nullptr); }
};

// Gives the full stored names, folder included, in the order the model shows them, so one
// comparison checks both content and sorting.
QStringList Rows(TArcListView& list) {
  QStringList rows;
  for (int r = 0; r < list.ListModel()->rowCount(); ++r)
    rows << list.ListModel()->Item(r)->FileName();
  return rows;
}

void Press(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(w, key, mods); }

// Waits for the reading the list has started; whether it showed the archive.
bool WaitListed(TArcListView& list) {
  // Returns false at once when nothing is being read. The spy is made after the reading began,
  // which relies on Listed being delivered through the event loop that wait() runs; a signal sent
  // before that would be missed and cost the full five seconds.
  if (!list.IsListing())
    return false;
  QSignalSpy listed(&list, &TArcListView::Listed);
  return listed.wait(5000) && listed.first().first().toBool();
}

// The && skips the wait when OpenArchive refuses the path, so a refused archive fails at once.
bool OpenAndWait(TArcListView& list, const QString& path) { return list.OpenArchive(path) && WaitListed(list); }

// The entries' extracted files, as the list hands them to what asked.
QStringList Extract(TArcListView& list, const std::vector<const TArchiveItem*>& items) {
  // The callback may still come after this function has given up, so it shares ownership of the
  // result instead of pointing at a local. The optional tells an answer without files from no
  // answer at all.
  auto files = std::make_shared<std::optional<QStringList>>();
  list.ExtractEntries(items, [files](const QStringList& done) { *files = done; });
  // The wait also ends when no operation is running any more, so a request that is never answered
  // does not use up the five seconds; value_or then gives an empty list.
  if (!QTest::qWaitFor([&] { return files->has_value() || !list.ArchiveControl()->OperationRunning(); }, 5000))
    return {};
  return files->value_or(QStringList());
}

// The ZIP modules replaced by stand-ins that stay busy while the test holds
// an archive (a file named like it plus ".hold" exists).
class GatedModules {
public:
  GatedModules() {
    ArchiveApi::Instance().SetModuleDir(TestSupport::BuildPath(QStringLiteral("tests/gated-archivers")));
  }
  ~GatedModules() { UseBuiltModules(); }
  // A file the stand-ins list as an archive of two entries.
  QString Archive(const QString& name) {
    const QString path = dir.filePath(name);
    WriteText(path, "zip");
    return path;
  }
  static void Hold(const QString& archive) { WriteText(archive + QStringLiteral(".hold"), "held"); }
  static void Release(const QString& archive) { QFile::remove(archive + QStringLiteral(".hold")); }

private:
  // Holds the archives with their .hold and .log files; all of it is removed with the object.
  QTemporaryDir dir;
};

// Shows the archive, selects its first entry and presses Enter while the
// module is held, so the extraction that opens the entry waits.
bool OpenFirstEntryWhileHeld(TArcListView& list, const QString& zip) {
  list.show();
  if (!OpenAndWait(list, zip))
    return false;
  list.setFocus();
  list.selectionModel()->setCurrentIndex(list.ListModel()->index(0, 0),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // The hold comes only after the archive is listed, because a held module would stop the reading
  // too and OpenAndWait would time out. The result says that Enter was pressed, not that anything
  // was opened; the caller releases the module and waits for that.
  GatedModules::Hold(zip);
  Press(&list, Qt::Key_Return);
  return true;
}

// Counts the turns of the event loop a 10 ms timer gets.
struct Ticks {
  int count = 0;
  QTimer timer;
  // The timer fires on the thread that made the object, so the count grows only while that
  // thread's event loop turns. A window thread blocked by a module would leave it standing.
  Ticks() {
    QObject::connect(&timer, &QTimer::timeout, [this] { ++count; });
    timer.start(10);
  }
};

// The list is at rest: nothing being read, added, deleted or extracted.
bool Settled(TArcListView& list) {
  // Both have to be over, since a change to the archive can be followed by a new reading of it and
  // the rows are worth comparing only after that. False means five seconds went by.
  return QTest::qWaitFor([&] { return !list.IsListing() && !list.ArchiveControl()->OperationRunning(); }, 5000);
}

}  // namespace

TEST(ArcListRules, DisplayTexts) {
  // The expected texts are rounded to the nearest 1024 bytes: 3000 / 1024 = 2.93 gives 3 and 100 /
  // 1024 = 0.10 gives 0. The largest 32-bit size is one byte short of 4,194,304 KB and must round
  // up to it without overflowing.
  EXPECT_EQ(TArcListRules::SizeText(3000), QStringLiteral("3KB"));
  EXPECT_EQ(TArcListRules::SizeText(100), QStringLiteral("0KB"));
  EXPECT_EQ(TArcListRules::SizeText(1024000000), QStringLiteral("1,000,000KB"));
  EXPECT_EQ(TArcListRules::SizeText(4294967295u), QStringLiteral("4,194,304KB"));
  // The stored ratio counts in thousandths, and the text shows what is missing to 1000: 1000 - 400
  // = 600 thousandths, so 60%. A stored 0 gives a single space, not 100%.
  EXPECT_EQ(TArcListRules::RatioText(400), QStringLiteral("60%"));
  EXPECT_EQ(TArcListRules::RatioText(1000), QStringLiteral("0%"));
  EXPECT_EQ(TArcListRules::RatioText(0), QStringLiteral(" "));

  TArchiveList list(nullptr);
  // The date is packed the MS-DOS way, with the year counted from 1980: 27, 5 and 19 mean 19 May
  // 2007. In the time, 13, 7 and 4 mean 13:07:08, as seconds are stored in steps of two; the
  // expected text leaves them out.
  const auto a = Record("docs/sub/a.txt", 10, 0, (27 << 9) | (5 << 5) | 19, (13 << 11) | (7 << 5) | 4);
  const auto b = Record("\\top\\b.txt");
  const auto c = Record("c.txt");
  const TArchiveItem* ia = list.Add(a.data());
  // Slashes of either kind come out as backslashes, a leading one is dropped and the folder ends
  // in one. An entry at the top has an empty folder text.
  EXPECT_EQ(TArcListRules::FolderText(*ia), QStringLiteral("docs\\sub\\"));
  EXPECT_EQ(TArcListRules::FolderText(*list.Add(b.data())), QStringLiteral("top\\"));
  EXPECT_EQ(TArcListRules::FolderText(*list.Add(c.data())), QString());
  EXPECT_EQ(TArcListRules::Text(*ia, TArcListRules::colName), QStringLiteral("a.txt"));

  { TArcListView view; }  // the listing sets the program's long time format
  // The view is already destroyed, but the format it set belongs to the program and stays in
  // force.
  EXPECT_EQ(TArcListRules::TimeText(*ia), QStringLiteral("2007/05/19 13:07"));
  // A time of exactly midnight is left out, so only the date remains.
  EXPECT_EQ(DateTimeToStr(QDateTime(QDate(2020, 1, 2), QTime(0, 0))), QStringLiteral("2020/01/02"));
}

TEST(ArcListRules, SortOrderByEveryColumn) {
  TArchiveList list(nullptr);
  std::vector<std::array<char, TArchiveItem::RecordSize>> records = {
      Record("top.txt", 5000, 400, (30 << 9) | (1 << 5) | 1),
      Record("b/zeta.txt", 100, 900, (20 << 9) | (1 << 5) | 1),
      Record("a/alpha.txt", 900000, 1000, (25 << 9) | (1 << 5) | 1),
      Record("a/Beta.txt", 100, 0, (25 << 9) | (1 << 5) | 1),
  };
  std::vector<TArchiveItem*> items;
  for (const auto& r : records)
    items.push_back(list.Add(r.data()));
  // Each call sorts a copy, so every case starts from the same stored order. The lambda refers to
  // items itself, which is why refilling that vector further down is enough to sort other entries
  // with it.
  auto order = [&](int column, bool ascending) {
    std::vector<TArchiveItem*> sorted = items;
    TArcListRules::Sort(sorted, column, ascending);
    QStringList names;
    for (const TArchiveItem* item : sorted)
      names << item->FileName();
    return names.join(QLatin1Char(' '));
  };
  // Name order ignores the folder and the letter case. Folder order puts entries without a folder
  // last. Ties do not keep the stored order: zeta and Beta both have 100 bytes and zeta was stored
  // first, yet a/Beta.txt is expected before b/zeta.txt.
  const struct {
    int column;
    bool ascending;
    const char* expected;
  } cases[] = {
      {TArcListRules::colName, true, "a/alpha.txt a/Beta.txt top.txt b/zeta.txt"},
      {TArcListRules::colFolder, true, "a/alpha.txt a/Beta.txt b/zeta.txt top.txt"},
      {TArcListRules::colFolder, false, "top.txt b/zeta.txt a/Beta.txt a/alpha.txt"},
      {TArcListRules::colSize, true, "a/Beta.txt b/zeta.txt top.txt a/alpha.txt"},
      {TArcListRules::colTime, true, "b/zeta.txt a/alpha.txt a/Beta.txt top.txt"},
      {TArcListRules::colRatio, true, "a/alpha.txt b/zeta.txt top.txt a/Beta.txt"},
  };
  // The ratio column follows the percentage shown, not the stored number: alpha's 1000 is 0%,
  // zeta's 900 is 10% and top's 400 is 60%. Beta, with a stored 0 and a blank text, comes after
  // them.
  for (const auto& c : cases)
    EXPECT_EQ(order(c.column, c.ascending), QString::fromLatin1(c.expected)) << c.column;

  // Rows stored in order are left as they are; one out of place anywhere, the last included, is found.
  const struct {
    int column;
    std::vector<const char*> names;
    bool ascending;
    const char* expected;
  } stored[] = {
      {TArcListRules::colFolder, {"a/1.txt", "a/2.txt", "b/3.txt", "top.txt"}, true, "a/1.txt a/2.txt b/3.txt top.txt"},
      {TArcListRules::colFolder, {"a/1.txt", "a/2.txt", "b/3.txt", "a/0.txt"}, true, "a/0.txt a/1.txt a/2.txt b/3.txt"},
      {TArcListRules::colFolder, {"b/1.txt", "a/2.txt", "a/3.txt", "a/4.txt"}, true, "a/2.txt a/3.txt a/4.txt b/1.txt"},
      {TArcListRules::colFolder, {"a/1.txt", "a/2.txt", "b/3.txt"}, false, "b/3.txt a/2.txt a/1.txt"},
      {TArcListRules::colFolder, {"A/x.txt", "a/Y.txt", "top.txt"}, true, "A/x.txt a/Y.txt top.txt"},
      {TArcListRules::colFolder, {"ab/x.txt", "a/y.txt"}, true, "a/y.txt ab/x.txt"},
      {TArcListRules::colName, {"b/Alpha.txt", "a/beta.txt", "c/beta.txt"}, true, "b/Alpha.txt a/beta.txt c/beta.txt"},
      {TArcListRules::colName, {"c/beta.txt", "a/beta.txt"}, true, "a/beta.txt c/beta.txt"},
      {TArcListRules::colName, {"a/x.txt", "b/x.txt", "top/x.txt"}, false, "top/x.txt b/x.txt a/x.txt"},
      {TArcListRules::colName, {"x.txt", "a/x.txt"}, true, "a/x.txt x.txt"},
      {TArcListRules::colFolder, {"a/file2.txt", "a/File1.txt"}, true, "a/File1.txt a/file2.txt"},
      // An ASCII name beside one beyond it ("\xc3\xa4" is "ä", after "z").
      {TArcListRules::colFolder,
       {"x/Apple.txt", "x/\xc3\xa4pfel.txt", "x/zulu.txt"},
       true,
       "x/Apple.txt x/zulu.txt x/\xc3\xa4pfel.txt"},
      {TArcListRules::colFolder,
       {"x/Apple.txt", "x/zulu.txt", "x/\xc3\xa4pfel.txt", "y/a.txt"},
       true,
       "x/Apple.txt x/zulu.txt x/\xc3\xa4pfel.txt y/a.txt"},
  };
  // Equal names are settled by folder, and descending order turns that round as well: x.txt in a,
  // b and top comes out as top, b, a. An entry without a folder follows those with one, so a/x.txt
  // comes before x.txt.
  for (const auto& c : stored) {
    // The entries of earlier cases stay in the list; only the rows of this case are sorted and
    // compared.
    std::vector<TArchiveItem*> rows;
    for (const char* name : c.names)
      rows.push_back(list.Add(Record(name).data()));
    TArcListRules::Sort(rows, c.column, c.ascending);
    QStringList names;
    for (const TArchiveItem* item : rows)
      names << item->FileName();
    EXPECT_EQ(names.join(QLatin1Char(' ')), QString::fromUtf8(c.expected));
  }

  // Names beyond ASCII (and bytes that are not UTF-8) fold and order with the others.
  std::vector<std::array<char, TArchiveItem::RecordSize>> more = {
      Record("x/\xc3\x84rger.txt"),  // "Ärger"
      Record("x/zulu.txt"),
      Record("x/\xc3\xa4pfel.txt"),  // "äpfel"
      Record("x/Apple.txt"),        Record("x/\xff.txt"),
  };
  items.clear();
  for (const auto& r : more)
    items.push_back(list.Add(r.data()));
  // Folding turns Ä into ä, so the second letters decide and äpfel comes before Ärger; unfolded, Ä
  // (U+00C4) would come before ä (U+00E4). The lone 0xff byte is not UTF-8, so its expected name
  // is taken from FileName::Decode instead of being spelled out here.
  EXPECT_EQ(order(TArcListRules::colName, true),
            QString::fromUtf8("x/Apple.txt x/zulu.txt x/äpfel.txt x/Ärger.txt ") + FileName::Decode("x/\xff.txt"));
}

TEST(ArcTempFolders, NumbersCountUpWithinADayAndOldOnesAreReused) {
  QTemporaryDir temp;
  const QString base = temp.path() + QStringLiteral("/Kivo/");
  const QDateTime now = QDateTime::currentDateTime();
  // Each object hands out folders under the same base, so the second has to pass over 01, which
  // the first has just made and still uses.
  TArcTempFolders first, second;
  EXPECT_EQ(first.Make(base, now), base + QStringLiteral("01/"));
  EXPECT_EQ(second.Make(base, now), base + QStringLiteral("02/"));
  WriteText(base + QStringLiteral("01/left.txt"), "x");
  TArcTempFolders nextDay;
  // Seen from a day later, 01 counts as old although its owner never removed it. The number is
  // given out again, and the file left in it must be gone so that it cannot turn up among newly
  // extracted ones.
  EXPECT_EQ(nextDay.Make(base, now.addDays(1)), base + QStringLiteral("01/"));
  EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("01/left.txt")));
  second.RemoveAll();
  EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("02")));
  // Extracted files may be private, so neither the group nor other users may read the folder.
  EXPECT_EQ(QFileInfo(base + QStringLiteral("01")).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
}

TEST(ArcListView, ListsSortsByHeaderClicksAndKeepsColumnWidths) {
  TestSupport::TempHome home;
  ScratchArchive archive(QStringLiteral("zip_la_unzip_test_basic.zip"));
  {
    // The inner scope destroys the view before the ini file is read below, and the second view is
    // made only after that, so the width can reach it only through the file.
    TArchiveView view;
    view.resize(700, 300);
    view.show();
    EXPECT_TRUE(view.Open(archive.path()));
    EXPECT_EQ(view.Header()->text(), QLatin1Char(' ') + archive.path());
    TArcListView* list = view.ArcList();
    ASSERT_TRUE(WaitListed(*list));
    EXPECT_GE(list->ListModel()->rowCount(), 4);
    EXPECT_EQ(list->ListModel()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("名前"));
    // The click lands 10 pixels inside the section, because a header takes a press close to a
    // section's edge as the start of a resize. The first click sorts ascending, and the same click
    // again turns the order round.
    QTest::mouseClick(list->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(list->horizontalHeader()->sectionViewportPosition(0) + 10, 5));
    EXPECT_EQ(list->SortColumn(), 0);
    EXPECT_EQ(Rows(*list).first(), QStringLiteral("test_basic/a"));
    QTest::mouseClick(list->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(list->horizontalHeader()->sectionViewportPosition(0) + 10, 5));
    EXPECT_FALSE(list->Ascending());
    EXPECT_EQ(Rows(*list).last(), QStringLiteral("test_basic/a"));
    list->setColumnWidth(3, 77);
    // An empty path closes the archive: Open reports false, and the header text and the rows are
    // cleared. The width set just before has to survive this.
    EXPECT_FALSE(view.Open(QString()));
    EXPECT_TRUE(view.Header()->text().isEmpty());
    EXPECT_EQ(list->ListModel()->rowCount(), 0);
  }
  EXPECT_EQ(ProfileFile(GetIniPath()).ReadInteger(QStringLiteral("ARCList"), QStringLiteral("ColumnsWidth3"), 0), 77);
  TArchiveView again;
  EXPECT_EQ(again.ArcList()->columnWidth(3), 77);
  // The first view never changed column 0, so it is back at 140, while column 3 has the stored 77.
  EXPECT_EQ(again.ArcList()->columnWidth(0), 140);
}

TEST(ArcListView, ListingsTakeDropsWhereFilesCanBeAdded) {
  const struct {
    const char* fixture;
    bool takes;
  } cases[] = {
      {"zip_la_unzip_test_basic.zip", true}, {"tar_la_gtar_1.tar", true}, {"tar_la_compat_gzip_1.tgz", false},
      {"rar4_la_basic.rar", false},          {"cab_la_mszip.cab", false},
  };
  // One list goes through all five archives, so taking drops has to be switched off again, for
  // instance when the .tgz follows the .tar.
  TArcListView list;
  for (const auto& c : cases) {
    ScratchArchive archive(QString::fromLatin1(c.fixture));
    ASSERT_TRUE(OpenAndWait(list, archive.path())) << c.fixture;
    EXPECT_EQ(list.acceptDrops(), c.takes) << c.fixture;
  }
}

TEST(ArcListView, CellsLookAsTheStyleDrawsThem) {
  ScratchArchive archive(QStringLiteral("zip_la_unzip_test_basic.zip"));
  TArcListView list;
  list.resize(520, 160);
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  ASSERT_TRUE(OpenAndWait(list, archive.path()));
  ASSERT_GE(list.ListModel()->rowCount(), 3);
  // Narrow name and folder columns elide; size and ratio stay right-aligned.
  list.setColumnWidth(TArcListRules::colName, 46);
  list.setColumnWidth(TArcListRules::colFolder, 30);
  // With row 1 selected and current, the pictures cover selected and plain rows alike.
  list.selectionModel()->setCurrentIndex(list.ListModel()->index(1, 0),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  const QImage light = list.viewport()->grab().toImage();
  // The list outlines its focused row whole, so no cell draws a focus frame of its own.
  struct StyledCells : QStyledItemDelegate {
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
      QStyleOptionViewItem cell(option);
      cell.state &= ~QStyle::State_HasFocus;
      QStyledItemDelegate::paint(painter, cell, index);
    }
  };
  // Setting a delegate does not hand over its ownership, so the list is made its parent. The first
  // picture was drawn by the list's own delegate, the second by Qt's styled one, and both must
  // match pixel for pixel.
  list.setItemDelegate(new StyledCells(&list));
  const QImage styled = list.viewport()->grab().toImage();
  EXPECT_EQ(light, styled);
}

TEST(ArcListView, AnArchiveOfOneFileSelectsAndReportsItsEntry) {
  ScratchArchive archive(QStringLiteral("lzh_lhasa_explzh_h2_subdir.lzh"));
  ScratchArchive before(QStringLiteral("rar5_la_multiple_files.rar"));
  TArcListView list;
  QSignalSpy reports(&list, &TArcListView::FocusChange);
  // A row reported in the archive shown before does not hide this one's.
  ASSERT_TRUE(OpenAndWait(list, before.path()));
  list.selectionModel()->setCurrentIndex(list.ListModel()->index(0, 0),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  ASSERT_TRUE(reports.wait(2000));
  // Both archives report their row 0. A list that compared only row numbers would take the second
  // report for a repeat and stay silent, so the count starts afresh here.
  reports.clear();
  EXPECT_TRUE(OpenAndWait(list, archive.path()));
  ASSERT_EQ(list.ListModel()->rowCount(), 1);
  EXPECT_EQ(list.SelectedCount(), 1);
  // The spy waits for a new signal, so the report has to come after the Listed signal that
  // OpenAndWait returned on. Exactly one is expected, although the single entry is both focused
  // and selected.
  ASSERT_TRUE(reports.wait(2000));
  EXPECT_EQ(reports.size(), 1);
  const QStringList files = Extract(list, {list.FocusedItem()});
  ASSERT_EQ(files.size(), 1);
  EXPECT_TRUE(files.first().startsWith(list.TempFolder()));
  EXPECT_EQ(ReadBytes(files.first()), QByteArray("hello world\n"));
}

TEST(ArcListView, KeysMoveBetweenRowsAsInAListOfRows) {
  ScratchArchive archive(QStringLiteral("zip_la_unzip_test_basic.zip"));
  TArcListView list;
  // The name column alone is 140 wide by default, so at 160 the columns cannot all fit and there
  // is something to scroll.
  list.resize(160, 200);
  list.show();
  ASSERT_TRUE(OpenAndWait(list, archive.path()));
  const int last = list.ListModel()->rowCount() - 1;
  ASSERT_GE(last, 2);
  list.setFocus();
  Press(&list, Qt::Key_End);
  EXPECT_EQ(list.currentIndex().row(), last);
  Press(&list, Qt::Key_Home);
  EXPECT_EQ(list.currentIndex().row(), 0);
  // Left and Right scroll the columns (the list is narrower than they are) and keep the row and its focus.
  Press(&list, Qt::Key_Right);
  EXPECT_GT(list.horizontalScrollBar()->value(), 0);
  // A plain table view would move the current cell to column 1 on Right; here it has to stay in
  // column 0.
  EXPECT_EQ(list.currentIndex(), list.ListModel()->index(0, 0));
  Press(&list, Qt::Key_Left);
  EXPECT_EQ(list.horizontalScrollBar()->value(), 0);
  EXPECT_EQ(list.currentIndex(), list.ListModel()->index(0, 0));
}

TEST(ArcListView, EnterOpensTheExtractedEntryOnceAndEscClearsTheSelection) {
  Opened opened;
  ScratchArchive archive(QStringLiteral("zip_la_unzip_test_basic.zip"));
  TArcListView list;
  list.show();
  ASSERT_TRUE(OpenAndWait(list, archive.path()));
  list.setFocus();
  Press(&list, Qt::Key_Down);
  list.selectionModel()->select(list.currentIndex(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  Press(&list, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.documents.isEmpty(); }, 5000));
  const QString first = opened.documents.first();
  EXPECT_TRUE(first.startsWith(list.TempFolder()));
  const QByteArray content = ReadBytes(first);
  // The file is changed on purpose: if Enter extracted the entry again, this text would be
  // overwritten.
  WriteText(first, "edited in place");
  Press(&list, Qt::Key_Return);
  // There is no wait here, as the extracted file is still in the scratch folder and the second
  // open has to happen within the key press itself.
  ASSERT_EQ(opened.documents.size(), 2);
  EXPECT_EQ(opened.documents.last(), first);
  EXPECT_EQ(ReadBytes(first), QByteArray("edited in place"));  // not extracted again
  EXPECT_FALSE(content.isEmpty());
  Press(&list, Qt::Key_Escape);
  EXPECT_EQ(list.SelectedCount(), 0);
  Press(&list, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(list.SelectedCount(), list.ListModel()->rowCount());
  // Copy extracts every selected entry first, then hands the files to the clipboard.
  ShellClipboard::Put({}, false);
  // The clipboard was emptied just above, so paths left there by an earlier test cannot satisfy
  // the wait.
  Press(&list, Qt::Key_C, Qt::ControlModifier);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return ShellClipboard::Get().paths.size() == list.ListModel()->rowCount(); }, 5000));
  for (const QString& path : ShellClipboard::Get().paths)
    EXPECT_TRUE(path.startsWith(list.TempFolder()) && QFileInfo(path).isFile()) << path.toStdString();

  // The second list is made on the heap so that the test decides when it goes. It shows the same
  // archive and still needs a scratch folder of its own, which its destructor removes.
  auto* other = new TArcListView;
  ASSERT_TRUE(OpenAndWait(*other, archive.path()));
  const QString temp = other->TempFolder();
  EXPECT_NE(temp, list.TempFolder());
  EXPECT_TRUE(QFileInfo::exists(temp));
  // Another test process may claim the freed number at once, so the folder's
  // own content tells whether it went.
  const QString marker = QDir(temp).filePath(QStringLiteral("left-by-this-test"));
  WriteText(marker, "x");
  delete other;
  EXPECT_FALSE(QFileInfo::exists(marker));
}

TEST(ArcListView, EntriesThatLeaveTheScratchFolderAreNotExtracted) {
  // A temporary folder of its own, so other tests' scratch folders do not show up in it.
  QTemporaryDir temp;
  const QByteArray previous = qgetenv("TMPDIR");
  // The variable is changed before any list of this test exists, so that their scratch folders are
  // made under the new place.
  qputenv("TMPDIR", temp.path().toUtf8());
  for (const char* fixture : {"zip_snyk_zip-slip.zip", "lzh_lhasa_dotdot.lzh", "tar_snyk_zip-slip.tar"}) {
    ScratchArchive archive(QString::fromLatin1(fixture));
    TArcListView list;
    // The result is not checked: a fixture that cannot be listed leaves no rows, and the
    // comparison below still holds.
    OpenAndWait(list, archive.path());
    // An archive merely shown has no scratch folder yet.
    EXPECT_TRUE(QDir(temp.path() + QStringLiteral("/Kivo")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    // Asking for TempFolder() is what makes the folder, so it is already counted in this first
    // look. The look goes one level up, where an entry named with a leading ../ would land.
    const QStringList before = QDir(QFileInfo(list.TempFolder() + QStringLiteral("..")).absoluteFilePath())
                                   .entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (int r = 0; r < list.ListModel()->rowCount(); ++r) {
      TArchiveItem* item = list.ListModel()->Item(r);
      if (item->FileName().contains(QStringLiteral(".."))) {
        // An empty scratch path means the entry has no place to go, so no extraction is tried for
        // it. The other entries are extracted and must end up inside the scratch folder.
        EXPECT_TRUE(list.ScratchPath(item).isEmpty()) << fixture << " " << item->FileName().toStdString();
        continue;
      }
      for (const QString& file : Extract(list, {item}))
        EXPECT_TRUE(file.startsWith(list.TempFolder())) << fixture;
    }
    const QStringList after = QDir(QFileInfo(list.TempFolder() + QStringLiteral("..")).absoluteFilePath())
                                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    EXPECT_EQ(before, after) << fixture;
  }
  // An unset variable reads as empty, so empty is restored by unsetting it.
  if (previous.isEmpty())
    qunsetenv("TMPDIR");
  else
    qputenv("TMPDIR", previous);
}

TEST(ArcListView, DeleteAsksThenRemovesTheSelectedEntries) {
  RecordingResponder answers;
  QTemporaryDir dir;
  WriteText(dir.filePath(QStringLiteral("src/a.txt")), "a");
  WriteText(dir.filePath(QStringLiteral("src/b.txt")), "b");
  const QString zip = dir.filePath(QStringLiteral("two.zip"));
  {
    TArchiveControl control;
    control.SetFileName(zip);
    ASSERT_EQ(control.AddFiles(dir.filePath(QStringLiteral("src")), {QStringLiteral("a.txt"), QStringLiteral("b.txt")}),
              0);
  }
  TArcListView list;
  list.show();
  ASSERT_TRUE(OpenAndWait(list, zip));
  list.setFocus();
  list.selectionModel()->select(list.ListModel()->index(0, 0),
                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  const QString doomed = list.ListModel()->Item(0)->FileName();
  // The answer No comes first: the question is asked but both rows stay. The second press is
  // answered Yes, which makes the two questions counted below.
  answers.answer = false;
  Press(&list, Qt::Key_Delete);
  EXPECT_EQ(list.ListModel()->rowCount(), 2);
  answers.answer = true;
  Press(&list, Qt::Key_Delete);
  ASSERT_TRUE(Settled(list));
  ASSERT_EQ(answers.questions.size(), 2);
  EXPECT_EQ(answers.questions.last(), QStringLiteral("選択しているファイルを削除します\r\nよろしいですか？"));
  ASSERT_EQ(Rows(list).size(), 1);
  EXPECT_NE(Rows(list).first(), doomed);
  EXPECT_TRUE(answers.warnings.isEmpty());

  // An entry that another program removed meanwhile: the delete fails, says
  // so, and leaves the archive as it is.
  {
    TArchiveControl outside;
    outside.SetFileName(zip);
    // The two names trade places. If a.txt was deleted above, b.txt goes now and a.txt comes back,
    // so the list still shows b.txt, which the archive no longer has, and the next delete has to
    // fail.
    ASSERT_EQ(outside.DeleteFiles({Rows(list).first()}), 0);
    ASSERT_EQ(outside.AddFiles(dir.filePath(QStringLiteral("src")), {doomed}), 0);
  }
  const QByteArray onDisk = ReadBytes(zip);
  list.selectionModel()->select(list.ListModel()->index(0, 0),
                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  Press(&list, Qt::Key_Delete);
  ASSERT_TRUE(Settled(list));
  // The whole list is compared, so the failed delete has to give this one warning and no second
  // one.
  EXPECT_EQ(answers.warnings, QStringList{QStringLiteral("削除に失敗しました。")});
  EXPECT_EQ(ReadBytes(zip), onDisk);
}

TEST(ArcListView, PastedFoldersAreAddedFileByFileUnderTheirOwnName) {
  RecordingResponder answers;
  QTemporaryDir dir;
  WriteText(dir.filePath(QStringLiteral("drop/pics/x/deep.txt")), "deep");
  WriteText(dir.filePath(QStringLiteral("drop/pics/top.txt")), "top");
  WriteText(dir.filePath(QStringLiteral("drop/pics/.hidden")), "h");
  WriteText(dir.filePath(QStringLiteral("drop/single.txt")), "s");
  const QString lzh = dir.filePath(QStringLiteral("target.lzh"));
  {
    TArchiveControl control;
    control.SetFileName(lzh);
    ASSERT_EQ(control.AddFiles(dir.filePath(QStringLiteral("drop")), {QStringLiteral("single.txt")}), 0);
  }
  TArcListView list;
  list.show();
  ASSERT_TRUE(OpenAndWait(list, lzh));
  EXPECT_TRUE(list.acceptDrops());
  ShellClipboard::Put({dir.filePath(QStringLiteral("drop/pics"))}, false);
  list.setFocus();
  Press(&list, Qt::Key_V, Qt::ControlModifier);
  // Four rows are the entry already there and the three files of the pasted folder; the folders
  // pics and x get no entries of their own.
  ASSERT_TRUE(QTest::qWaitFor([&] { return list.ListModel()->rowCount() == 4; }, 5000))
      << Rows(list).join(QLatin1Char(',')).toStdString();
  QStringList rows = Rows(list);
  rows.sort();
  // The names start with the pasted folder's own name and keep the path below it, and the hidden
  // file is taken along. The rows are sorted first because their order is not the subject here.
  EXPECT_EQ(rows, (QStringList{QStringLiteral("pics/.hidden"), QStringLiteral("pics/top.txt"),
                               QStringLiteral("pics/x/deep.txt"), QStringLiteral("single.txt")}));
  EXPECT_TRUE(answers.warnings.isEmpty());
}

TEST(ArcListView, OutsideChangesReloadAndAnOutsideDeleteEmptiesTheList) {
  QTemporaryDir dir;
  WriteText(dir.filePath(QStringLiteral("src/a.txt")), "a");
  WriteText(dir.filePath(QStringLiteral("src/b.txt")), "b");
  const QString zip = dir.filePath(QStringLiteral("watched.zip"));
  TArchiveControl writer;
  writer.SetFileName(zip);
  ASSERT_EQ(writer.AddFiles(dir.filePath(QStringLiteral("src")), {QStringLiteral("a.txt")}), 0);
  TArcListView list;
  // The quiet time is set before the archive is opened, and at 200 ms it stays well below the
  // three seconds the checks further down allow.
  list.ArchiveControl()->Notifier()->SetQuietTime(200);
  ASSERT_TRUE(OpenAndWait(list, zip));
  ASSERT_EQ(list.ListModel()->rowCount(), 1);
  QTest::qWait(50);
  // The writer is a control of its own, so the list can learn of the new entry only through its
  // notifier.
  ASSERT_EQ(writer.AddFiles(dir.filePath(QStringLiteral("src")), {QStringLiteral("b.txt")}), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return list.ListModel()->rowCount() == 2; }, 3000));
  QFile::remove(zip);
  EXPECT_TRUE(QTest::qWaitFor([&] { return list.ListModel()->rowCount() == 0; }, 3000));
}

TEST(ArcListView, TheArchiveIsReadOffTheWindowsThreadAndANewerOneDropsTheOlder) {
  GatedModules gated;
  const QString slow = gated.Archive(QStringLiteral("slow.zip"));
  const QString quick = gated.Archive(QStringLiteral("quick.zip"));
  GatedModules::Hold(slow);
  TArcListView list;
  QSignalSpy listed(&list, &TArcListView::Listed);
  EXPECT_TRUE(list.OpenArchive(slow));
  // Ten turns of a 10 ms timer take about a tenth of a second, during which the held module cannot
  // have answered; the rows are therefore still empty.
  Ticks ticks;
  // The module is busy with the archive and the window goes on.
  EXPECT_TRUE(QTest::qWaitFor([&] { return ticks.count >= 10; }, 3000));
  EXPECT_TRUE(list.IsListing());
  EXPECT_EQ(list.ListModel()->rowCount(), 0);
  // Another archive is focused while the module still reads the first.
  EXPECT_TRUE(list.OpenArchive(quick));
  // The first archive is released only after the second has been asked for, so its result arrives
  // when it is no longer wanted.
  GatedModules::Release(slow);
  ASSERT_TRUE(listed.wait(5000));
  ASSERT_TRUE(Settled(list));
  // A single Listed signal means that the older reading was dropped without a word, neither as a
  // success nor as a failure.
  EXPECT_EQ(listed.size(), 1);
  EXPECT_EQ(Rows(list), (QStringList{QStringLiteral("quick/one.txt"), QStringLiteral("quick/two.txt")}));
  EXPECT_EQ(list.ArchiveControl()->FileName(), quick);
}

TEST(ArcListView, OpeningAnEntryIsAJobWithAProgressWindowThatCancels) {
  GatedModules gated;
  Opened opened;
  // Without a delay the progress window appears at once. The setting is not tied to this list, so
  // the last line of the test sets a delay again for the tests that follow.
  FileJob::SetProgressDelay(0);
  const QString zip = gated.Archive(QStringLiteral("held.zip"));
  TArcListView list;
  ASSERT_TRUE(OpenFirstEntryWhileHeld(list, zip));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return list.Progress()->Dialog() && list.Progress()->Dialog()->isVisible(); }, 3000));
  QPushButton* cancel = nullptr;
  for (QPushButton* button : list.Progress()->Dialog()->findChildren<QPushButton*>())
    if (button->text() == QStringLiteral("キャンセル"))
      cancel = button;
  ASSERT_NE(cancel, nullptr);
  QTest::mouseClick(cancel, Qt::LeftButton);
  // The module is still held here, so only the Cancel button can have ended the job.
  ASSERT_TRUE(Settled(list));
  EXPECT_TRUE(opened.documents.isEmpty());
  EXPECT_EQ(list.Progress()->Dialog(), nullptr);

  GatedModules::Release(zip);
  Press(&list, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.documents.isEmpty(); }, 5000));
  EXPECT_EQ(ReadBytes(opened.documents.first()), QByteArray("entry"));
  FileJob::SetProgressDelay(500);
}

TEST(ArcListView, OnAFullDiskAddAndDeleteLeaveTheArchiveAsItWasAndSaySo) {
  RecordingResponder answers;
  QTemporaryDir source;
  // Random bytes hardly compress, so the file stays near its 200 KB inside an archive, and the
  // fixed seed gives the same bytes on each run. fillRange counts 32-bit numbers, hence 204800 / 4
  // = 51200.
  QByteArray noise(200 * 1024, '\0');
  QRandomGenerator random(7);
  random.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
  WriteText(source.filePath(QStringLiteral("big.bin")), noise);
  WriteText(source.filePath(QStringLiteral("a.txt")), "a");
  WriteText(source.filePath(QStringLiteral("b.txt")), "b");
  const struct {
    const char* archive;
    bool add;
  } cases[] = {{"full.zip", true}, {"full.zip", false}, {"full.lzh", true}, {"full.lzh", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.archive) + (c.add ? " add" : " delete"));
    // Each case gets a disk of its own, so a disk filled by one case cannot spoil the next.
    TestSupport::SmallDisk disk(512);
    if (!disk.available())
      GTEST_SKIP() << disk.skipReason().toStdString();
    const QString archive = disk.file(QString::fromLatin1(c.archive));
    {
      TArchiveControl control;
      control.SetFileName(archive);
      ASSERT_EQ(control.AddFiles(source.path(), {QStringLiteral("a.txt"), QStringLiteral("b.txt")}), 0);
    }
    const QByteArray before = ReadBytes(archive);
    TArcListView list;
    list.show();
    ASSERT_TRUE(OpenAndWait(list, archive));
    list.setFocus();
    // The disk is filled only now, since making and opening the archive need room as well.
    disk.Fill(0);
    // The recorder is shared by the four cases, so an old warning would end the wait below too
    // early.
    answers.warnings.clear();
    if (c.add) {
      ShellClipboard::Put({source.filePath(QStringLiteral("big.bin"))}, false);
      Press(&list, Qt::Key_V, Qt::ControlModifier);
    } else {
      list.selectionModel()->select(list.ListModel()->index(0, 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      Press(&list, Qt::Key_Delete);
    }
    // The warning is what shows that the operation has failed. The archive must then be the same
    // byte for byte, and the list must still have both entries.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.warnings.isEmpty(); }, 5000));
    EXPECT_EQ(answers.warnings,
              QStringList{c.add ? QStringLiteral("圧縮に失敗しました。") : QStringLiteral("削除に失敗しました。")});
    EXPECT_EQ(ReadBytes(archive), before);
    ASSERT_TRUE(Settled(list));
    EXPECT_EQ(list.ListModel()->rowCount(), 2);
  }
}

TEST(ArcListView, ANewerPreviewDropsOneStillWaitingForItsTurn) {
  GatedModules gated;
  const QString zip = gated.Archive(QStringLiteral("held.zip"));
  TArcListView list;
  ASSERT_TRUE(OpenAndWait(list, zip));
  const TArchiveItem* one = list.ListModel()->Item(0);
  const TArchiveItem* two = list.ListModel()->Item(1);
  GatedModules::Hold(zip);
  QStringList done;
  // With the module held, this extraction takes the only turn and both previews have to wait
  // behind it. The second preview request then replaces the first.
  list.ExtractEntries({one}, [&](const QStringList&) { done << QStringLiteral("open"); });
  list.ExtractForPreview(two, [&](const QStringList&) { done << QStringLiteral("preview two"); });
  list.ExtractForPreview(one, [&](const QStringList&) { done << QStringLiteral("preview one"); });
  GatedModules::Release(zip);
  // Two callbacks are expected for three requests: the dropped preview is not answered at all, not
  // even with an empty list.
  ASSERT_TRUE(QTest::qWaitFor([&] { return done.size() == 2 && !list.ArchiveControl()->OperationRunning(); }, 5000));
  EXPECT_EQ(done, (QStringList{QStringLiteral("open"), QStringLiteral("preview one")}));
  // The dropped entry was never extracted, so no file of it may exist in the scratch folder.
  EXPECT_FALSE(QFileInfo::exists(list.ScratchPath(two)));
}

TEST(ArcListView, ADeleteAskedForWhileAnEntryIsExtractedFollowsIt) {
  GatedModules gated;
  Opened opened;
  RecordingResponder answers;
  const QString zip = gated.Archive(QStringLiteral("held.zip"));
  TArcListView list;
  ASSERT_TRUE(OpenFirstEntryWhileHeld(list, zip));
  ASSERT_TRUE(list.ArchiveControl()->OperationRunning());
  Press(&list, Qt::Key_Delete);
  // The question comes up during the key press, while the extraction is still running; only the
  // deletion itself has to wait its turn.
  EXPECT_EQ(answers.questions.size(), 1);
  GatedModules::Release(zip);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.documents.isEmpty(); }, 5000));
  // The delete ran after the extraction, against the same archive.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // The row count is part of the condition so that the wait cannot end on a list that has
        // not been filled again after the delete.
        return !list.ArchiveControl()->OperationRunning() && !list.IsListing() && list.ListModel()->rowCount() > 0;
      },
      5000));
  const QList<QByteArray> commands = ReadBytes(zip + QStringLiteral(".log")).trimmed().split('\n');
  ASSERT_EQ(commands.size(), 2);
  EXPECT_TRUE(commands[0].startsWith("extract "));
  EXPECT_TRUE(commands[1].startsWith("write ") && commands[1].contains("\"held/one.txt\""))
      << commands[1].toStdString();
  EXPECT_TRUE(answers.warnings.isEmpty());
}

TEST(ArcListView, TheArchiveAndItsOwnEntriesDraggedOrPastedBackAreNotAdded) {
  RecordingResponder answers;
  QTemporaryDir dir;
  WriteText(dir.filePath(QStringLiteral("src/sub/nested.txt")), "nested");
  WriteText(dir.filePath(QStringLiteral("src/top.txt")), "top");
  WriteText(dir.filePath(QStringLiteral("more/new.txt")), "new");
  // The archive lies in the more folder next to new.txt, so pasting that folder later offers the
  // archive to itself.
  const QString zip = dir.filePath(QStringLiteral("more/own.zip"));
  {
    TArchiveControl control;
    control.SetFileName(zip);
    ASSERT_EQ(control.AddFiles(dir.filePath(QStringLiteral("src")),
                               {QStringLiteral("sub/nested.txt"), QStringLiteral("top.txt")}),
              0);
  }
  TArcListView list;
  list.show();
  ASSERT_TRUE(OpenAndWait(list, zip));
  list.setFocus();
  Press(&list, Qt::Key_A, Qt::ControlModifier);
  ShellClipboard::Put({}, false);
  Press(&list, Qt::Key_C, Qt::ControlModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return ShellClipboard::Get().paths.size() == 2; }, 5000));
  const QStringList extracted = ShellClipboard::Get().paths;

  // Dragged back onto the list, they are refused, and so is the archive.
  std::unique_ptr<QMimeData> dragged(ShellClipboard::MakeMimeData(extracted, false));
  // A scroll area gets its drag events through the viewport, so they are sent there. The events
  // keep only a pointer to the mime data, which therefore has to outlive them.
  QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list.viewport(), &enter);
  EXPECT_FALSE(enter.isAccepted());
  // The drop is sent although the drag was refused, to check that the drop handler decides for
  // itself.
  QDropEvent drop(QPointF(20, 20), Qt::CopyAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list.viewport(), &drop);
  EXPECT_FALSE(drop.isAccepted());
  std::unique_ptr<QMimeData> itself(ShellClipboard::MakeMimeData({zip}, false));
  QDragEnterEvent enterItself(QPoint(20, 20), Qt::CopyAction, itself.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list.viewport(), &enterItself);
  EXPECT_FALSE(enterItself.isAccepted());

  // Pasted beside a folder from elsewhere that holds the archive, only the folder's other files go in.
  ShellClipboard::Put(QStringList{extracted.first(), dir.filePath(QStringLiteral("more"))}, false);
  // The spy has to exist before the paste, since the reading that follows it is the one to wait
  // for.
  QSignalSpy listed(&list, &TArcListView::Listed);
  Press(&list, Qt::Key_V, Qt::ControlModifier);
  ASSERT_TRUE(listed.wait(5000));
  ASSERT_TRUE(Settled(list));
  QStringList rows = Rows(list);
  rows.sort();
  // Of what was pasted only new.txt goes in, under its folder's name: the extracted entry is not
  // added a second time and more/own.zip is left out.
  EXPECT_EQ(rows,
            (QStringList{QStringLiteral("more/new.txt"), QStringLiteral("sub/nested.txt"), QStringLiteral("top.txt")}));
  EXPECT_TRUE(answers.warnings.isEmpty());
}

TEST(ArcListView, APasteAddsBesideTheEntriesThereAndOtherArchiversReadTheResult) {
  RecordingResponder answers;
  QTemporaryDir dir;
  WriteText(dir.filePath(QStringLiteral("src/a.txt")), "a");
  WriteText(dir.filePath(QStringLiteral("more/b.txt")), "b");
  const struct {
    const char* archive;
    QStringList check;
  } cases[] = {
      {"kept.tar", {QStringLiteral("bsdtar"), QStringLiteral("-tvf")}},
      {"kept.zip", {QStringLiteral("unzip"), QStringLiteral("-t")}},
      {"kept.lzh", {QStringLiteral("lhasa"), QStringLiteral("t")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    const QString archive = dir.filePath(QString::fromLatin1(c.archive));
    {
      TArchiveControl control;
      // The option is given to this control only. The list adds b.txt through a control of its
      // own, so the check at the end looks for the gzip mark 1f 8b to tell whether the paste kept
      // the tar uncompressed.
      control.TarOptions().CompressType = ctTar;
      control.SetFileName(archive);
      ASSERT_EQ(control.AddFiles(dir.filePath(QStringLiteral("src")), {QStringLiteral("a.txt")}), 0);
    }
    TArcListView list;
    list.show();
    ASSERT_TRUE(OpenAndWait(list, archive));
    ASSERT_TRUE(list.acceptDrops());
    ShellClipboard::Put({dir.filePath(QStringLiteral("more/b.txt"))}, false);
    QSignalSpy listed(&list, &TArcListView::Listed);
    list.setFocus();
    Press(&list, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(listed.wait(5000));
    ASSERT_TRUE(Settled(list));
    QStringList rows = Rows(list);
    rows.sort();
    EXPECT_EQ(rows, (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    QByteArray output;
    // mid(1) makes a copy, so the archive is appended to the arguments without touching the table;
    // for the ZIP this runs unzip -t with the archive's path. Exit code 0 alone is not enough, as
    // both names must also be in the output.
    EXPECT_EQ(TestSupport::RunTool(c.check.first(), c.check.mid(1) << archive, {}, &output), 0) << output.constData();
    EXPECT_TRUE(output.contains("a.txt") && output.contains("b.txt")) << output.constData();
  }
  // A plain tar stays plain.
  EXPECT_NE(ReadBytes(dir.filePath(QStringLiteral("kept.tar"))).left(2), QByteArray("\x1f\x8b"));
  EXPECT_TRUE(answers.warnings.isEmpty());
}
