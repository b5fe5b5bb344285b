/*
 * Drives a shown ShellListView over a temporary folder and checks listing, selection, focus
 * reports, renaming, clipboard, trash, the context menu, tiles and colours. Open loads a folder
 * and waits until the list reports that it is filled, so the files a test wants in the first
 * listing are written before it. Later changes on disk reach the list through its watcher, which
 * WaitForReload waits for, or through Refresh. File operations run as jobs, so the tests wait for
 * these before they check the disk.
 */
#include "platform/shell/ShellListView.h"

#include "platform/shell/ShellClipboard.h"
#include "platform/shell/ShellTileDrawer.h"
#include "FileJobWaits.h"
#include "RecordingResponder.h"
#include "ShellTestFiles.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QContextMenuEvent>

namespace {

class ShellListViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    list_.resize(640, 480);
    list_.show();
  }

  // A failed ASSERT leaves only this helper, and the calling test carries on with whatever the
  // list shows.
  void Open(const QString& location) {
    QSignalSpy filled(&list_, &ShellListView::OnShListChange);
    ASSERT_TRUE(list_.SetFolder(location));
    ASSERT_TRUE(filled.wait(5000));
  }

  // Waits until the watcher has shown what another program did.
  bool WaitForReload() {
    QSignalSpy replaced(list_.Model(), &FolderModel::RowsReplaced);
    // Only a replacement that arrives during the wait counts; one that has already happened is not
    // seen.
    return replaced.wait(5000);
  }

  ShellTestFiles files_;
  ShellListView list_;
};

// Paints each tile plain red and notes its rectangle under its row, so a test can compare it with
// ItemRect and find the colour in a grab. Drawing a row again replaces its rectangle, while a row
// once seen as selected stays in the set.
class RecordingDrawer : public ShellTileDrawer {
public:
  bool DrawItem(ShellListView*, QPainter* painter, const QRect& rect, int index, bool selected, bool) override {
    painter->fillRect(rect, Qt::red);
    drawn.insert(index, rect);
    if (selected)
      selectedSeen.insert(index);
    return true;
  }
  QMap<int, QRect> drawn;
  QSet<int> selectedSeen;
};

}  // namespace

TEST_F(ShellListViewTest, ReportStyleShowsTheFolderWithSubItems) {
  files_.Write("b.txt", 2048);
  files_.MakeFolder("sub");
  Open(files_.Path());
  EXPECT_EQ(list_.FolderPath(), files_.Path());
  ASSERT_EQ(list_.Count(), 2);
  // The folder comes ahead of b.txt although its name sorts later.
  EXPECT_EQ(list_.ItemName(0), "sub");
  EXPECT_TRUE(list_.ItemIsFolder(0));
  EXPECT_EQ(list_.ItemPath(1), files_.Path("b.txt"));
  const QStringList sub = list_.SubItems(1);
  // The name is not among the sub-items, so four columns give three of them.
  ASSERT_EQ(sub.size(), 3);
  // The text is the rounded form of the 2048 bytes that ItemSize returns exactly.
  EXPECT_EQ(sub[0], "2 KB");
  EXPECT_EQ(list_.ItemSize(1), 2048);
  EXPECT_EQ(list_.ColumnCount(), 4);
}

TEST_F(ShellListViewTest, SelectionReportsItsByteSize) {
  files_.Write("a", 500);
  files_.Write("b", 700);
  files_.Write("c", 800);
  Open(files_.Path());
  QSignalSpy sizes(&list_, &ShellListView::OnShSelChange);
  list_.SelectAll();
  // The size is reported later from the event loop, not from within SelectAll, hence the wait.
  ASSERT_TRUE(sizes.wait(1000));
  // The three files add up: 500 + 700 + 800 = 2000.
  EXPECT_EQ(sizes.last().first().toUInt(), 2000u);
  EXPECT_EQ(list_.SelCount(), 3);
  list_.InvertSelection();
  ASSERT_TRUE(sizes.wait(1000));
  // Inverting a full selection leaves nothing selected, and the empty selection is reported too,
  // as 0.
  EXPECT_EQ(sizes.last().first().toUInt(), 0u);
  // Both ends are included: rows 1 and 2 are b and c, so the size is 700 + 800 = 1500.
  // SelectedSize gives it at once, without waiting for the signal.
  list_.SelectRange(1, 2);
  EXPECT_EQ(list_.SelectedIndexes(), (QList<int>{1, 2}));
  EXPECT_EQ(list_.SelectedSize(), 1500u);
}

TEST_F(ShellListViewTest, FocusChangeWaitsForItsQuietTime) {
  for (int i = 0; i < 5; ++i)
    files_.Write(QString("f%1").arg(i), 1);
  Open(files_.Path());
  QSignalSpy focus(&list_, &ShellListView::OnFocusChange);
  // Lets a report left over from opening the folder pass, so it is not taken for one caused below.
  // Whether one comes does not matter, so the result is not checked.
  focus.wait(200);
  focus.clear();

  list_.SetFocused(0);
  list_.SetSelected(0, true);
  // A focus set by code has a shorter quiet time than one moved by keys.
  EXPECT_EQ(list_.PendingFocusInterval(), 50);
  ASSERT_TRUE(focus.wait(1000));
  EXPECT_EQ(focus.last().first().toInt(), 0);

  // Keys: 500 ms while held, 200 ms once released.
  QAbstractItemView* view = list_.CurrentView();
  view->setFocus();
  QTest::keyPress(view, Qt::Key_Down);
  // The focus itself moves at once; only the report about it is delayed.
  EXPECT_EQ(list_.FocusedIndex(), 1);
  EXPECT_EQ(list_.PendingFocusInterval(), 500);
  // The second press comes before any release, as with a key held down, and takes the focus from
  // row 1 to row 2.
  QTest::keyPress(view, Qt::Key_Down, Qt::NoModifier);
  QTest::keyRelease(view, Qt::Key_Down);
  EXPECT_EQ(list_.PendingFocusInterval(), 200);
  focus.clear();
  ASSERT_TRUE(focus.wait(1000));
  // Two moves give one report: row 1 was passed within its quiet time, so only the final row 2
  // arrives.
  ASSERT_EQ(focus.size(), 1);
  EXPECT_EQ(focus.first().first().toInt(), 2);
  EXPECT_FALSE(focus.wait(300));
}

TEST_F(ShellListViewTest, FollowsChangesByOtherProgramsKeepingSelectionAndFocus) {
  files_.Write("a", 1);
  files_.Write("c", 1);
  Open(files_.Path());
  list_.SetSelected(1, true);
  list_.SetFocused(1);
  files_.Write("b", 1);
  ASSERT_TRUE(WaitForReload());
  ASSERT_EQ(list_.Count(), 3);
  EXPECT_EQ(list_.ItemName(1), "b");
  // The new b takes row 1 and pushes c to row 2. Selection and focus must follow the file and not
  // the row number, or b would now be selected.
  EXPECT_EQ(list_.SelectedPaths(), QStringList{files_.Path("c")});
  EXPECT_EQ(list_.FocusedIndex(), 2);
  QFile::remove(files_.Path("a"));
  ASSERT_TRUE(WaitForReload());
  EXPECT_EQ(list_.Count(), 2);
  // With a gone, c moves from row 2 back to row 1 and the focus goes with it.
  EXPECT_EQ(list_.FocusedIndex(), 1);
}

TEST_F(ShellListViewTest, InPlaceRenameRenamesOrWarnsOnce) {
  RecordingResponder responder;
  files_.Write("old.txt", "o");
  files_.Write("taken.txt", "t");
  Open(files_.Path());
  // Renames as a user would: opens the editor on a row, replaces its text and presses Return. The
  // editor is looked up among the viewport's children, and the helper returns only after it has
  // closed.
  auto renameTo = [this](int index, const QString& name) {
    list_.EditName(index);
    ASSERT_TRUE(list_.IsEditing());
    auto* editor = list_.CurrentView()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(name);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits on the next turn of the event loop.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !list_.IsEditing(); }, 2000));
  };
  // The name is in use, so the rename must fail with a warning and leave the content of both files
  // alone.
  renameTo(0, "taken.txt");
  // The warning comes once the editor has closed.
  ASSERT_TRUE(QTest::qWaitFor([&] { return responder.warnings.size() == 1; }, 2000));
  EXPECT_TRUE(responder.warnings.first().contains("old.txt"));
  EXPECT_EQ(ShellTestFiles::Read(files_.Path("old.txt")), "o");
  EXPECT_EQ(ShellTestFiles::Read(files_.Path("taken.txt")), "t");

  // Row 0 is still old.txt because the first attempt failed. The new name also sorts before
  // taken.txt, so the row stays the same afterwards.
  renameTo(0, "new.txt");
  // Still the one warning from before, as a rename that works adds none.
  EXPECT_EQ(responder.warnings.size(), 1);
  EXPECT_EQ(list_.ItemName(0), "new.txt");
  EXPECT_EQ(ShellTestFiles::Read(files_.Path("new.txt")), "o");
}

TEST_F(ShellListViewTest, PastesCopiedAndCutFilesFromTheClipboard) {
  RecordingResponder responder;
  const QString copied = files_.Write("outside/copied.txt", "c");
  const QString cut = files_.Write("outside/cut.txt", "x");
  const QString folder = files_.MakeFolder("shown");
  Open(folder);
  ShellClipboard::Put({copied}, false);
  ASSERT_TRUE(list_.CanPaste());
  list_.PasteFromClipboard();
  ASSERT_TRUE(WaitForFileJobs());
  // The second path does not exist. The other file must be moved all the same, with a single
  // warning that names the missing one.
  ShellClipboard::Put({cut, files_.Path("outside/missing.txt")}, true);
  list_.PasteFromClipboard();
  ASSERT_TRUE(WaitForFileJobs());
  // Copying leaves the source where it was, while the cut file below is gone from its old place.
  EXPECT_TRUE(QFileInfo::exists(copied));
  EXPECT_EQ(ShellTestFiles::Read(folder + "/copied.txt"), "c");
  EXPECT_FALSE(QFileInfo::exists(cut));
  EXPECT_EQ(ShellTestFiles::Read(folder + "/cut.txt"), "x");
  ASSERT_EQ(responder.warnings.size(), 1);
  EXPECT_TRUE(responder.warnings.first().contains("missing.txt"));
  // The pasted files appear in the list through the watcher, which can lag behind the jobs.
  ASSERT_TRUE(WaitForReload());
  EXPECT_EQ(list_.Count(), 2);
}

TEST_F(ShellListViewTest, TrashAndDeleteTheSelection) {
  RecordingResponder responder;
  files_.Write("a", 1);
  files_.Write("b", 1);
  Open(files_.Path());
  list_.SetSelected(0, true);
  list_.TrashSelection();
  ASSERT_TRUE(WaitForFileJobs());
  EXPECT_FALSE(QFileInfo::exists(files_.Path("a")));
  EXPECT_TRUE(QFileInfo::exists(ShellNamespace::TrashFilesPath() + "/a"));
  list_.ClearSelection();
  list_.SetSelected(1, true);
  responder.answer = false;
  list_.DeleteSelection();
  // This question comes from the delete; moving to the trash above asked nothing.
  ASSERT_EQ(responder.questions.size(), 1);
  // The answer was no, so the file must still be there and there is no job to wait for.
  EXPECT_TRUE(QFileInfo::exists(files_.Path("b")));
  responder.answer = true;
  list_.DeleteSelection();
  ASSERT_TRUE(WaitForFileJobs());
  EXPECT_FALSE(QFileInfo::exists(files_.Path("b")));
  EXPECT_TRUE(responder.warnings.isEmpty());
}

TEST_F(ShellListViewTest, ExecuteLetsTheOwnerDecideAndOpensFoldersByDefault) {
  files_.MakeFolder("inner");
  files_.Write("inner/file", 1);
  Open(files_.Path());
  QSignalSpy executed(&list_, &ShellListView::OnShExecute);
  // The handler writes its decision through the pointer while the signal is being emitted, so the
  // list can read it right afterwards. Setting it to false keeps the folder from being opened.
  auto connection =
      QObject::connect(&list_, &ShellListView::OnShExecute, [](int, bool* defaultAction) { *defaultAction = false; });
  list_.CurrentView()->setFocus();
  list_.SetFocused(0);
  QTest::keyClick(list_.CurrentView(), Qt::Key_Return);
  ASSERT_EQ(executed.size(), 1);
  EXPECT_EQ(executed.first().first().toInt(), 0);
  EXPECT_EQ(list_.FolderPath(), files_.Path());
  // With the handler gone, the same key press takes the default way and opens the folder.
  QObject::disconnect(connection);
  QSignalSpy filled(&list_, &ShellListView::OnShListChange);
  QTest::keyClick(list_.CurrentView(), Qt::Key_Return);
  ASSERT_TRUE(filled.wait(5000));
  EXPECT_EQ(list_.FolderPath(), files_.Path("inner"));
}

TEST_F(ShellListViewTest, RightClickShowsTheShellMenuForTheItemOrLetsTheOwnerShowItsOwn) {
  files_.Write("a", 1);
  files_.Write("b", 1);
  Open(files_.Path());
  ShellContextMenu menu;
  list_.SetPopupMenu(&menu);
  QSignalSpy before(&menu, &ShellContextMenu::OnShBeforPopup);
  QSignalSpy without(&list_, &ShellListView::ContextMenuWithoutSelection);
  QWidget* viewport = list_.CurrentView()->viewport();
  auto rightClick = [viewport](const QPoint& at) {
    // The menu runs its own loop; close it once it is up.
    QTimer::singleShot(0, [] {
      if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    // This returns only after the menu has closed, so the timer that closes it has to be set
    // beforehand.
    QApplication::sendEvent(viewport, &event);
  };
  rightClick(list_.ItemRect(1).center());
  ASSERT_EQ(before.size(), 1);
  EXPECT_EQ(before.first().first().toStringList(), QStringList{files_.Path("b")});
  // The right click selects and focuses the row it hits before the menu is shown for it.
  EXPECT_EQ(list_.SelectedIndexes(), QList<int>{1});
  EXPECT_EQ(list_.FocusedIndex(), 1);
  // Five pixels above the bottom edge lies below the two rows, so no item is hit. The shell menu
  // is not built again, and the owner gets its own signal instead.
  rightClick(QPoint(5, viewport->height() - 5));
  EXPECT_EQ(before.size(), 1);
  EXPECT_EQ(without.size(), 1);
}

TEST_F(ShellListViewTest, TileStyleIsDrawnByTheDrawer) {
  // The numbers are padded to two digits, pic00 to pic39, so sorting by name keeps them in
  // counting order.
  for (int i = 0; i < 40; ++i)
    files_.Write(QString("pic%1.jpg").arg(i, 2, 10, QChar('0')), 1);
  Open(files_.Path());
  EXPECT_EQ(list_.TileSize(), QSize(162, 122));
  RecordingDrawer drawer;
  list_.SetTileDrawer(&drawer);
  list_.SetStyle(ShellListView::vsTile);
  list_.SetSelected(1, true);
  // Unlike update, repaint paints at once, so the drawer has its records before they are read
  // below.
  list_.CurrentView()->viewport()->repaint();
  const auto [first, last] = list_.VisibleRange();
  EXPECT_EQ(first, 0);
  ASSERT_GT(last, 0);
  // Forty tiles are more than the view can hold, so the last visible row has to come before row
  // 39.
  EXPECT_LT(last, 39);
  for (int index = first; index <= last; ++index) {
    ASSERT_TRUE(drawer.drawn.contains(index)) << index;
    EXPECT_EQ(drawer.drawn[index], list_.ItemRect(index));
    // A cell may be wider than the tile size, but not narrower.
    EXPECT_GE(list_.ItemRect(index).width(), 162);
  }
  // Rows outside the visible range are not handed to the drawer.
  EXPECT_FALSE(drawer.drawn.contains(39));
  EXPECT_TRUE(drawer.selectedSeen.contains(1));
  const QImage shot = list_.CurrentView()->viewport()->grab().toImage();
  // The colour must still be there in the finished picture, so nothing is painted over the middle
  // of the tile.
  EXPECT_EQ(shot.pixelColor(list_.ItemRect(0).center()), QColor(Qt::red));
}

TEST_F(ShellListViewTest, TheDrawerColoursTheTextsInReportStyle) {
  files_.Write("coloured.txt", 1);
  files_.Write("plain.txt", 1);
  Open(files_.Path());
  class RedFirst : public RecordingDrawer {
  public:
    // Gives a colour for row 0 only; an empty result leaves the other rows in their usual colour.
    std::optional<QColor> TextColor(ShellListView*, int index) override {
      return index == 0 ? std::optional<QColor>(Qt::red) : std::nullopt;
    }
  } drawer;
  list_.SetTileDrawer(&drawer);
  const QImage shot = list_.CurrentView()->viewport()->grab().toImage();
  // Counts nearly red pixels over the full width of the row. The limits are loose so that the
  // smoothed edges of letters can count as well.
  auto redPixels = [&](int index) {
    int count = 0;
    const QRect row = list_.ItemRect(index);
    for (int y = row.top(); y <= row.bottom(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        const QColor c = shot.pixelColor(x, y);
        count += c.red() > 180 && c.green() < 90 && c.blue() < 90;
      }
    return count;
  };
  // Letters are thin strokes, so a handful of pixels is enough to prove the colour, while the
  // other row must have none.
  EXPECT_GT(redPixels(0), 5);
  EXPECT_EQ(redPixels(1), 0);
  EXPECT_TRUE(drawer.drawn.isEmpty());  // report style paints the rows itself
}

TEST_F(ShellListViewTest, AttributesForTheListColours) {
  files_.Write(".hidden", 1);
  const QString locked = files_.Write("locked", 1);
  // Leaves the owner the right to read and takes away the right to write, which the list reports
  // as read-only.
  QFile::setPermissions(locked, QFileDevice::ReadOwner);
  files_.Write("plain", 1);
  Open(files_.Path());
  // Rows are looked up by name, so the test does not depend on the sort order.
  EXPECT_EQ(list_.ItemAttributes(list_.IndexOfName(".hidden")), ShellListView::iaHidden);
  EXPECT_EQ(list_.ItemAttributes(list_.IndexOfName("locked")), ShellListView::iaReadOnly);
  EXPECT_EQ(list_.ItemAttributes(list_.IndexOfName("plain")), 0);
}

TEST_F(ShellListViewTest, AFolderThatGoesAwayShowsEmptyWithTheReason) {
  const QString folder = files_.MakeFolder("doomed");
  files_.Write("doomed/x", 1);
  Open(folder);
  QSignalSpy filled(&list_, &ShellListView::OnShListChange);
  QDir(folder).removeRecursively();
  list_.Refresh();
  // The list reports itself filled even when the folder cannot be read, so an owner hears of the
  // change in the usual way.
  ASSERT_TRUE(filled.wait(5000));
  EXPECT_EQ(list_.Count(), 0);
  EXPECT_TRUE(list_.ErrorText().contains("見つかりません"));
}
