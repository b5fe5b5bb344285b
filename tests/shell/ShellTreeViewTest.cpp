/*
 * Drives a shell tree with a list view attached to it, over a home folder built for each test, and
 * checks that the list's location follows the tree's selection. Navigation from code and mouse
 * clicks move the list at once, while keyboard moves wait for a timer whose interval depends on
 * whether the key is still down and on the level of the node. Sub-folders are read on a worker and
 * changes on disk arrive later, so tests wait for a condition before they look at such nodes. The
 * last test mounts a real file system to see a drive come and go.
 */
#include "platform/shell/ShellTreeView.h"

#include "platform/shell/ShellListView.h"
#include "RecordingResponder.h"
#include "ShellTestFiles.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <sys/mount.h>

namespace {

// The tree shows the home folder; tests work in a fresh one.
class ShellTreeViewTest : public ::testing::Test {
protected:
  // HOME is redirected and filled before the tree is made, so the tree never starts on the user's
  // real home folder.
  void SetUp() override {
    previous_ = qgetenv("HOME");
    qputenv("HOME", home_.Path().toUtf8());
    home_.MakeFolder("Documents/letters/2024");
    home_.MakeFolder("Music");
    tree_ = std::make_unique<ShellTreeView>();
    list_ = std::make_unique<ShellListView>();
    tree_->SetListView(list_.get());
    tree_->show();
  }
  void TearDown() override {
    // The tree was given a plain pointer to the list, so it is destroyed first; HOME is restored
    // once both are gone.
    tree_.reset();
    list_.reset();
    qputenv("HOME", previous_);
  }

  // Sub-folders are read on a worker; a user sees them a moment later.
  bool WaitForChildren() {
    // Waiting this way keeps the event loop running. The result is false if a read is still going
    // after five seconds, which callers assert on.
    return QTest::qWaitFor([&] { return !tree_->IsReading(); }, 5000);
  }

  // Looks at direct children only and returns null when no label matches; tests also use that null
  // to see that a node has gone.
  QTreeWidgetItem* ChildNamed(QTreeWidgetItem* node, const QString& text) {
    for (int at = 0; at < node->childCount(); ++at)
      if (node->child(at)->text(0) == text)
        return node->child(at);
    return nullptr;
  }

  ShellTestFiles home_;
  QByteArray previous_;
  std::unique_ptr<ShellTreeView> tree_;
  std::unique_ptr<ShellListView> list_;
};

}  // namespace

TEST_F(ShellTreeViewTest, DesktopHoldsTheVirtualFoldersFirst) {
  QTreeWidgetItem* root = tree_->FirstNode();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->text(0), "デスクトップ");
  EXPECT_EQ(ShellTreeView::NodeLevel(root), 0);
  // There may be more children after these four, but fewer would make the child() calls below
  // return null.
  ASSERT_GE(root->childCount(), 4);
  const QStringList monikers = {ShellMoniker::MyDocuments, ShellMoniker::MyComputer, ShellMoniker::Network,
                                ShellMoniker::RecycleBin};
  for (int at = 0; at < 4; ++at)
    EXPECT_EQ(ShellTreeView::NodeMoniker(root->child(at)), monikers[at]);
  EXPECT_EQ(ShellTreeView::NodePath(root->child(0)), home_.Path());
  EXPECT_EQ(ShellTreeView::NodePath(root->child(1)), "");
}

TEST_F(ShellTreeViewTest, NavigatesToPathsAndMonikersAndTheListFollowsAtOnce) {
  ASSERT_TRUE(tree_->NavigateTo(home_.Path("Documents/letters")));
  QTreeWidgetItem* node = tree_->Selected();
  EXPECT_EQ(ShellTreeView::NodePath(node), home_.Path("Documents/letters"));
  // Levels count from the desktop at 0: home is 1, Documents 2 and letters 3.
  EXPECT_EQ(ShellTreeView::NodeLevel(node), 3);
  EXPECT_EQ(ShellTreeView::NodePath(ShellTreeView::NodeParent(node)), home_.Path("Documents"));
  EXPECT_EQ(list_->Location(), home_.Path("Documents/letters"));

  ASSERT_TRUE(tree_->NavigateTo(QString(ShellMoniker::MyDocuments) + "/Music"));
  EXPECT_EQ(ShellTreeView::NodePath(tree_->Selected()), home_.Path("Music"));
  ASSERT_TRUE(tree_->NavigateTo(ShellMoniker::MyComputer));
  EXPECT_EQ(tree_->Selected()->text(0), "コンピュータ");
  EXPECT_EQ(list_->Location(), ShellMoniker::MyComputer);
  ASSERT_TRUE(tree_->NavigateTo("/"));
  EXPECT_EQ(ShellTreeView::NodePath(tree_->Selected()), "/");
  // The root directory hangs below the computer node: desktop 0, computer 1, "/" 2.
  EXPECT_EQ(ShellTreeView::NodeLevel(tree_->Selected()), 2);

  EXPECT_FALSE(tree_->NavigateTo(home_.Path("nowhere")));
  EXPECT_FALSE(tree_->NavigateTo("relative/path"));
  // A failed navigation returns false and leaves the earlier selection alone.
  EXPECT_EQ(ShellTreeView::NodePath(tree_->Selected()), "/");
}

TEST_F(ShellTreeViewTest, KeyboardMovesFollowAfterTheQuietTime) {
  ASSERT_TRUE(tree_->NavigateTo(home_.Path("Documents")));
  // Documents must be open with its children read, or the Down key would go to its next sibling
  // instead of to letters.
  tree_->ExpandSelected();
  ASSERT_TRUE(WaitForChildren());
  tree_->setFocus();
  QSignalSpy followed(tree_.get(), &ShellTreeView::FolderFollowed);
  // The key is pressed but not released. While it is held the longer interval of 500 applies and
  // the list stays on Documents, so running through many folders does not load each one.
  QTest::keyPress(tree_.get(), Qt::Key_Down);
  EXPECT_EQ(ShellTreeView::NodePath(tree_->Selected()), home_.Path("Documents/letters"));
  EXPECT_EQ(tree_->PendingFollowInterval(), 500);
  EXPECT_EQ(list_->Location(), home_.Path("Documents"));
  QTest::keyRelease(tree_.get(), Qt::Key_Down);
  // Releasing the key replaces the pending 500 with the interval for the node's level: 200 at
  // level 3 here, 400 at level 2 below.
  EXPECT_EQ(tree_->PendingFollowInterval(), 200);  // level 3
  ASSERT_TRUE(followed.wait(2000));
  EXPECT_EQ(list_->Location(), home_.Path("Documents/letters"));

  QTest::keyClick(tree_.get(), Qt::Key_Up);
  EXPECT_EQ(ShellTreeView::NodeLevel(tree_->Selected()), 2);
  EXPECT_EQ(tree_->PendingFollowInterval(), 400);
}

TEST_F(ShellTreeViewTest, FollowsFoldersMadeAndRemovedByOthers) {
  ASSERT_TRUE(tree_->NavigateTo(home_.Path("Documents/letters")));
  // The parent node is remembered now because the selected node disappears later in the test.
  QTreeWidgetItem* documents = ShellTreeView::NodeParent(tree_->Selected());
  home_.MakeFolder("Documents/Archive");
  ASSERT_TRUE(QTest::qWaitFor([&] { return ChildNamed(documents, "Archive") != nullptr; }, 5000));
  // The new folder is put in its sorted place, ahead of letters, rather than appended.
  EXPECT_EQ(documents->child(0)->text(0), "Archive");
  QDir(home_.Path("Documents/letters")).removeRecursively();
  ASSERT_TRUE(QTest::qWaitFor([&] { return ChildNamed(documents, "letters") == nullptr; }, 5000));
  // When the selected folder vanishes, the selection falls back to its parent and the list goes
  // along.
  EXPECT_EQ(tree_->Selected(), documents);
  EXPECT_EQ(list_->Location(), home_.Path("Documents"));
}

TEST_F(ShellTreeViewTest, AMouseChoiceIsFollowedAtOnce) {
  ASSERT_TRUE(tree_->NavigateTo(home_.Path("Documents")));
  tree_->ExpandSelected();
  ASSERT_TRUE(WaitForChildren());
  QTreeWidgetItem* letters = ChildNamed(tree_->Selected(), "letters");
  ASSERT_NE(letters, nullptr);
  // visualItemRect gives viewport coordinates, so the click has to be sent to the viewport and not
  // to the tree widget.
  QTest::mouseClick(tree_->viewport(), Qt::LeftButton, {}, tree_->visualItemRect(letters).center());
  EXPECT_EQ(tree_->Selected(), letters);
  // Zero means that no delayed follow is pending; the list has already moved.
  EXPECT_EQ(tree_->PendingFollowInterval(), 0);
  EXPECT_EQ(list_->Location(), home_.Path("Documents/letters"));
}

TEST_F(ShellTreeViewTest, ExpandingShowsTheArrowFirstAndTheSubfoldersWhenRead) {
  home_.MakeFolder("Documents/letters/2025");
  ASSERT_TRUE(tree_->NavigateTo(home_.Path("Documents")));
  tree_->ExpandSelected();
  ASSERT_TRUE(WaitForChildren());
  QTreeWidgetItem* letters = ChildNamed(tree_->Selected(), "letters");
  QTreeWidgetItem* music = ChildNamed(ShellTreeView::NodeParent(tree_->Selected()), "Music");
  ASSERT_NE(letters, nullptr);
  ASSERT_NE(music, nullptr);
  // Neither folder has been read yet, so both show an arrow without having children, even Music,
  // which turns out to be empty.
  for (QTreeWidgetItem* node : {letters, music}) {
    EXPECT_EQ(node->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    EXPECT_EQ(node->childCount(), 0);
  }
  QSignalSpy read(tree_.get(), &ShellTreeView::ChildrenRead);
  tree_->setFocus();
  // The second node is expanded without waiting for the first, so two reads can be under way
  // together. Each node counts as expanded at once, before its children exist.
  for (QTreeWidgetItem* node : {letters, music}) {
    tree_->SelectNode(node);
    QTest::keyClick(tree_.get(), Qt::Key_Right);
    EXPECT_TRUE(node->isExpanded());
  }
  // One ChildrenRead signal is expected for each of the two nodes.
  ASSERT_TRUE(QTest::qWaitFor([&] { return read.count() == 2; }, 5000));
  ASSERT_EQ(letters->childCount(), 2);
  EXPECT_EQ(letters->child(0)->text(0), "2024");
  EXPECT_EQ(letters->child(1)->text(0), "2025");
  EXPECT_EQ(music->childCount(), 0);
  // Reading found nothing in Music, so the arrow it showed earlier is withdrawn.
  EXPECT_EQ(music->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

TEST_F(ShellTreeViewTest, CollapseAllKeepsTheDesktopOpen) {
  ASSERT_TRUE(tree_->NavigateTo(home_.Path("Documents/letters/2024")));
  tree_->CollapseAll();
  EXPECT_TRUE(tree_->FirstNode()->isExpanded());
  // The first child is the home node, which the navigation to 2024 had to pass through.
  EXPECT_FALSE(tree_->FirstNode()->child(0)->isExpanded());
}

TEST_F(ShellTreeViewTest, ADriveMountedAppearsAndOneUnmountedUnderTheShownFolderLeavesForTheComputer) {
  // The process id keeps test runs at the same time from sharing a mount point.
  const QString point = QStringLiteral("/mnt/kivo-test-%1").arg(QCoreApplication::applicationPid());
  if (!QDir().mkpath(point))
    GTEST_SKIP() << "cannot make a mount point in /mnt";
  const QByteArray native = QFile::encodeName(point);
  // Mounting needs privileges that many environments lack; then the folder just made is removed
  // and the test is skipped.
  if (::mount("tmpfs", native.constData(), "tmpfs", 0, "size=1m") != 0) {
    QDir().rmdir(point);
    GTEST_SKIP() << "mounting a tmpfs is not permitted here";
  }
  QDir().mkpath(point + "/photos");
  QTreeWidgetItem* computer = nullptr;
  for (int at = 0; at < tree_->FirstNode()->childCount(); ++at)
    if (ShellTreeView::NodeKind(tree_->FirstNode()->child(at)) == ShellNamespace::Kind::MyComputer)
      computer = tree_->FirstNode()->child(at);
  ASSERT_NE(computer, nullptr);
  computer->setExpanded(true);
  // The drive is searched for anew on each call because its node comes and goes while the test
  // waits. The cast gives both return statements the same type, which the lambda needs.
  auto drive = [&] {
    for (int at = 0; at < computer->childCount(); ++at)
      if (ShellTreeView::NodePath(computer->child(at)) == point)
        return computer->child(at);
    return static_cast<QTreeWidgetItem*>(nullptr);
  };
  // From here on results are kept in variables and checked after the unmount, so a failed
  // expectation cannot leave the tmpfs mounted.
  const bool appeared = QTest::qWaitFor([&] { return drive() != nullptr; }, 5000);
  const bool navigated = appeared && tree_->NavigateTo(point + "/photos");

  ::umount2(native.constData(), MNT_DETACH);
  // With the drive gone, the selection in photos jumps to the computer node, not to the drive node
  // that was its parent.
  const bool left = QTest::qWaitFor([&] { return tree_->Selected() == computer; }, 5000);
  const bool gone = QTest::qWaitFor([&] { return drive() == nullptr; }, 5000);
  QDir().rmdir(point);
  EXPECT_TRUE(appeared);
  EXPECT_TRUE(navigated);
  EXPECT_TRUE(left);
  EXPECT_TRUE(gone);
}
