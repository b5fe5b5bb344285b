/*
 * Checks dropping files on the folder tree and on the file list, and the picture shown while
 * dragging. DragAndDrop sends the events of a drag straight to a viewport, so no mouse is
 * involved. The fixture points HOME at a temporary folder with Music and a.txt in it and puts the
 * old value back afterwards. Drops are carried out by file jobs, so the tests wait for those
 * before they look at the disk.
 */
#include "platform/shell/ShellDragDrop.h"

#include "platform/shell/ShellClipboard.h"
#include "platform/shell/ShellItemView.h"
#include "platform/shell/ShellListView.h"
#include "platform/shell/ShellTreeView.h"
#include "FileJobWaits.h"
#include "RecordingResponder.h"
#include "ShellTestFiles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragMoveEvent>
#include <QFileInfo>
#include <QTest>

namespace {

// Sends what the window system sends while files are dragged to pos and
// dropped there; false when the target refused them. Shift asks for a move.
bool DragAndDrop(QWidget* viewport, const QPoint& pos, const QStringList& files, bool drop,
                 const std::function<void()>& whileOver = {}, Qt::KeyboardModifiers keys = Qt::NoModifier) {
  // The events only point to this data, so it has to outlive all of them.
  std::unique_ptr<QMimeData> data(ShellClipboard::MakeMimeData(files, false));
  const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
  QDragEnterEvent enter(pos, actions, data.get(), Qt::LeftButton, keys);
  QApplication::sendEvent(viewport, &enter);
  QDragMoveEvent move(pos, actions, data.get(), Qt::LeftButton, keys);
  QApplication::sendEvent(viewport, &move);
  // Runs between the move and the drop, while the target still shows its highlight.
  if (whileOver)
    whileOver();
  // A refused or merely tried drag ends with a leave event, as a real one would. With drop set to
  // false, the result tells whether the target would have taken the files.
  if (!move.isAccepted() || !drop) {
    QDragLeaveEvent leave;
    QApplication::sendEvent(viewport, &leave);
    return move.isAccepted();
  }
  QDropEvent dropped(pos, actions, data.get(), Qt::LeftButton, keys);
  QApplication::sendEvent(viewport, &dropped);
  return dropped.isAccepted();
}

class ShellDragDropTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The environment belongs to the whole process, so the old value is kept for TearDown.
    previous_ = qgetenv("HOME");
    qputenv("HOME", home_.Path().toUtf8());
    music_ = home_.MakeFolder("Music");
    file_ = home_.Write("a.txt", 10);
  }
  void TearDown() override { qputenv("HOME", previous_); }

  ShellTestFiles home_;
  QByteArray previous_;
  QString music_, file_;
  RecordingResponder responder_;
};

}  // namespace

TEST_F(ShellDragDropTest, FilesDroppedOnAFolderOfTheTreeMoveIntoItWhileItIsHighlighted) {
  ShellTreeView tree;
  tree.resize(300, 400);
  tree.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
  ASSERT_TRUE(tree.NavigateTo(music_));
  QTreeWidgetItem* node = tree.Selected();
  // The position sent is in viewport coordinates, so the node has to be scrolled into view before
  // its rectangle is taken.
  tree.scrollToItem(node);
  const QPoint at = tree.visualItemRect(node).center();

  QTreeWidgetItem* highlighted = nullptr;
  EXPECT_TRUE(DragAndDrop(
      tree.viewport(), at, {file_}, true, [&] { highlighted = tree.DropTarget(); }, Qt::ShiftModifier));
  EXPECT_EQ(highlighted, node);
  // The highlight must not outlast the drop.
  EXPECT_EQ(tree.DropTarget(), nullptr);
  ASSERT_TRUE(WaitForFileJobs());
  EXPECT_TRUE(QFileInfo::exists(music_ + "/a.txt"));
  EXPECT_FALSE(QFileInfo::exists(file_));

  // A folder does not go into itself.
  EXPECT_FALSE(DragAndDrop(tree.viewport(), at, {music_}, false));
  // The home folder contains Music, so dropping it there would put it inside its own subtree.
  EXPECT_FALSE(DragAndDrop(tree.viewport(), at, {home_.Path()}, false));
}

TEST_F(ShellDragDropTest, TheListHighlightsTheFolderRowADropGoesInto) {
  ShellListView list;
  list.resize(500, 300);
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  const QString other = home_.Write("elsewhere/b.txt", 5);
  ASSERT_TRUE(list.SetFolder(home_.Path()));
  // The three rows are Music, a.txt and the folder elsewhere, which came into being with b.txt.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !list.IsLoading() && list.Count() == 3; }));
  // The cast is unchecked and relies on the list starting with its QTreeView-based view.
  auto* view = static_cast<ShellItemView<QTreeView>*>(list.CurrentView());
  int row = 0;
  while (list.ItemName(row) != "Music")
    ++row;
  // Aims at column 2 rather than at the name, so the whole row has to act as the drop target.
  const QPoint at = view->visualRect(view->model()->index(row, 2)).center();

  QModelIndex highlighted;
  EXPECT_TRUE(DragAndDrop(view->viewport(), at, {other}, true, [&] { highlighted = view->DropTarget(); }));
  EXPECT_EQ(highlighted.row(), row);
  EXPECT_FALSE(view->DropTarget().isValid());
  ASSERT_TRUE(WaitForFileJobs());
  EXPECT_TRUE(QFileInfo::exists(music_ + "/b.txt"));
}

TEST(ShellDragImage, StaysSmallForALongNameAndCountsTheOtherItems) {
  QWidget style;
  const QPixmap one = ShellDragDrop::DragImage(&style, QIcon(), QString(300, QLatin1Char('n')), 1);
  const QPixmap three = ShellDragDrop::DragImage(&style, QIcon(), QStringLiteral("a.txt"), 3);
  // A name of 300 letters must be shortened to fit the width, and the height limit of three text
  // lines keeps it from being wrapped instead.
  EXPECT_LE(one.deviceIndependentSize().width(), ShellDragDrop::kImageMaxWidth);
  EXPECT_LE(one.deviceIndependentSize().height(), 3 * style.fontMetrics().height());
  // The name is the same in both pictures, so the extra width comes from the item count.
  EXPECT_GT(three.width(), ShellDragDrop::DragImage(&style, QIcon(), QStringLiteral("a.txt"), 1).width());
}
