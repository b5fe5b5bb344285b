/*
 * Tests the whole main window in process: settings, modes, view styles, navigation, menus,
 * clipboard, slide show and preview pane. Tests that need special settings write the file first,
 * then open a window, drive it through its named commands or real key events, and compare its
 * state. Work such as listing folders runs on after a call returns, so tests wait for it before
 * they check. Many tests destroy the window in an inner block, because its end writes the settings
 * that are then read back. Launches are recorded by the fixture, not run.
 */
#include "mainwindow/UKivo.h"
#include "WindowFixture.h"

#include "contents/BitmapUtils.h"
#include "contents/KvContents.h"
#include "contents/PictureOutcome.h"
#include "contents/UImageView.h"
#include "core/KvInstance.h"
#include "core/Useful_R.h"
#include "navigation/MenuItemEx.h"
#include "navigation/OftenDir.h"
#include "platform/InstanceBus.h"
#include "platform/Launch.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramPaths.h"
#include "platform/Prompt.h"
#include "platform/ShellLink.h"
#include "navigation/ShComboBox.h"
#include "platform/shell/ShellClipboard.h"
#include "platform/shell/ShellContextMenu.h"
#include "platform/shell/ShellListView.h"
#include "platform/shell/ShellNamespace.h"
#include "platform/shell/ShellTreeView.h"
#include "thumbnails/KvShellIcon.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

namespace {
// Says no to everything and keeps the warnings for the tests to compare.
class Responder : public PromptResponder {
public:
  void ShowWarning(const QString& text) override { warnings.append(text); }
  bool AskYesNo(const QString&) override { return false; }
  bool InputBox(const QString&, const QString&, QString&) override { return false; }
  bool FileDialog(FileDialogRequest&) override { return false; }
  QStringList warnings;
};

// Fills the file with the letter x. The size and the extension are what matter to the callers;
// under a picture's name this gives a damaged picture.
void MakeFile(const QString& path, int bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(bytes, 'x'));
}

// Answers the save dialog with a file name and a type.
class SaveResponder : public Responder {
public:
  // Returning true is the user's OK; fileName and type must be set before the command is
  // triggered.
  bool FileDialog(FileDialogRequest& request) override {
    request.fileName = fileName;
    request.filterIndex = type;
    return true;
  }
  QString fileName;
  int type = 0;
};

// How often an item with caption occurs among actions.
int Occurrences(const QList<QAction*>& actions, const QString& caption) {
  int count = 0;
  for (const QAction* action : actions)
    count += action->text() == caption;
  return count;
}

using Window = std::unique_ptr<TFKivo>;

// Chooses the command as a click on its item does; commands that open a
// modal window run once the event that chose them has returned.
void Trigger(TFKivo* window, const char* name) {
  QAction* command = window->Command(name);
  // An ASSERT inside a helper ends the helper and not the calling test, which goes on with the
  // failure recorded.
  ASSERT_NE(command, nullptr) << name;
  ASSERT_TRUE(command->isEnabled()) << name;
  command->trigger();
  // Runs the window's queued calls here, so callers can check the result on their next line.
  QCoreApplication::sendPostedEvents(window, QEvent::MetaCall);
}
}  // namespace

class WindowTest : public WindowFixture<Responder> {
protected:
  // The returned pointer owns the window. Deletion on close is switched off, because close() would
  // otherwise free an object the pointer still holds.
  Window Open(const QStringList& arguments = {}) {
    Window window(new TFKivo(arguments));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    return window;
  }
  // Gives a new object per call. Tests that write several values keep it in a block of its own, so
  // it is gone before the window opens the file.
  ProfileFile Ini() { return ProfileFile(GetIniPath()); }
};

// No settings file exists yet, so what the window shows are its built-in defaults. Leaving the
// inner block destroys the window and writes them; the second half then reads the numbers with -1
// as the fallback, so a missing key can't pass for a default.
TEST_F(WindowTest, FirstStartUsesTheDefaultsAndWritesThemBack) {
  {
    Window window = Open();
    EXPECT_EQ(window->Mode(), WindowMode::Vertical);
    EXPECT_EQ(window->Style(), ViewStyle::Details);
    EXPECT_EQ(window->ShellListView1->Style(), ShellListView::vsReport);
    EXPECT_TRUE(window->Command(QStringLiteral("mnToolBar"))->isChecked());
    EXPECT_TRUE(window->Command(QStringLiteral("mnAddressBar"))->isChecked());
    EXPECT_TRUE(window->Command(QStringLiteral("mnContentsView"))->isChecked());
    EXPECT_FALSE(window->Command(QStringLiteral("mnAutoContents"))->isChecked());
    EXPECT_TRUE(window->Command(QStringLiteral("mnToolCaption"))->isChecked());
    // Without an argument or a last folder the tree starts on MyComputer, which is also what gets
    // stored as the last folder.
    EXPECT_EQ(ShellTreeView::NodeKind(window->ShellTreeView1->Selected()), ShellNamespace::Kind::MyComputer);
    EXPECT_TRUE(window->Command(QStringLiteral("mnMode1"))->isChecked());
    EXPECT_TRUE(window->Command(QStringLiteral("mnStyle3"))->isChecked());
    EXPECT_TRUE(window->Command(QStringLiteral("pp2Style3"))->isChecked());
    EXPECT_FALSE(window->Command(QStringLiteral("mnGrep"))->isEnabled());
    EXPECT_EQ(window->Contents()->NoPreviewPanel()->text(), QStringLiteral("No Preview"));
  }
  ProfileFile ini = Ini();
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Custom"), QStringLiteral("WindowMode"), -1), 1);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Custom"), QStringLiteral("ViewStyle"), -1), 3);
  EXPECT_EQ(ini.ReadString(QStringLiteral("Custom"), QStringLiteral("LastFolder"), {}),
            QString::fromLatin1(ShellMoniker::MyComputer));
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Window"), QStringLiteral("Width"), -1), 776);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("FileList"), QStringLiteral("ColumnsWidth0"), -1), 194);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("ModeInfo"), QStringLiteral("Width0"), -1), 202);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("ModeInfo"), QStringLiteral("Height"), -1), 146);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Window"), QStringLiteral("TreeWidth"), -1), 200);
}

// Each value is bad in its own way: a negative width, a tree too narrow, pane sizes beyond the
// window, a stored contents-only mode and a folder that does not exist.
TEST_F(WindowTest, UnusableSettingsFallBackAndAGoneLastFolderIsSkipped) {
  {
    ProfileFile ini = Ini();
    ini.WriteInteger(QStringLiteral("Window"), QStringLiteral("Width"), -40);
    ini.WriteInteger(QStringLiteral("Window"), QStringLiteral("TreeWidth"), 3);
    ini.WriteInteger(QStringLiteral("ModeInfo"), QStringLiteral("Width0"), 5000);
    ini.WriteInteger(QStringLiteral("ModeInfo"), QStringLiteral("Height"), 5000);
    // Mode 3 is a real mode but not one to start in, so the window opens in the vertical mode.
    ini.WriteString(QStringLiteral("Custom"), QStringLiteral("WindowMode"), QStringLiteral("3"));
    ini.WriteString(QStringLiteral("Custom"), QStringLiteral("ViewStyle"), QStringLiteral("0"));
    // Both styles are valid; 2 from InitViewStyle wins over 0 from ViewStyle.
    ini.WriteString(QStringLiteral("Custom"), QStringLiteral("InitViewStyle"), QStringLiteral("2"));
    // The missing last folder is passed over and the initial folder is opened in its place.
    ini.WriteString(QStringLiteral("Custom"), QStringLiteral("LastFolder"), root + QStringLiteral("/gone"));
    ini.WriteString(QStringLiteral("Custom"), QStringLiteral("InitFolder"), Folder(QStringLiteral("start")));
  }
  Window window = Open();
  EXPECT_EQ(window->width(), 776);
  EXPECT_EQ(window->Mode(), WindowMode::Vertical);
  EXPECT_EQ(window->Style(), ViewStyle::Catalog);  // the start style outranks the last one
  EXPECT_EQ(window->Modes().Width0, TWindowModes::kDefaultWidth0);
  EXPECT_EQ(window->Modes().Height0, TWindowModes::kDefaultHeight0);
  EXPECT_TRUE(Shows(window.get(), root + QStringLiteral("/start")));
}

// Feeds the extreme 32-bit values into positions and sizes, where adding or scaling could
// overflow. The window must come up usable, and what it saves on closing must be sane numbers
// again, or the bad ones would return at the next start.
TEST_F(WindowTest, HostileWindowNumbersGiveAUsableWindowAndAreNotSavedBack) {
  {
    ProfileFile ini = Ini();
    for (const char* key : {"Left", "Top", "Width", "Height", "TreeWidth", "ThumbHeight"})
      ini.WriteString(QStringLiteral("Window"), QString::fromLatin1(key), QStringLiteral("2147483647"));
    ini.WriteString(QStringLiteral("FileList"), QStringLiteral("ColumnsWidth0"), QStringLiteral("2147483647"));
    ini.WriteString(QStringLiteral("ModeInfo"), QStringLiteral("Width0"), QStringLiteral("-2147483648"));
    ini.WriteString(QStringLiteral("Custom"), QStringLiteral("ArcHeight"), QStringLiteral("2147483647"));
    ini.WriteString(QStringLiteral("Thumbnail"), QStringLiteral("AutoViewStyle"), QStringLiteral("2147483647"));
  }
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const QString folder = Folder(QStringLiteral("hostile"));
  {
    Window window = Open({folder});
    // Really shown, because sizes corrected by the layout are not settled in a window that has not
    // appeared.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(Shows(window.get(), folder));
    EXPECT_LE(window->width(), screen.width());
    // Overlapping is enough: the test asks for a window the user can reach, not for a particular
    // position.
    EXPECT_TRUE(screen.intersects(window->geometry()));
    EXPECT_GE(window->pnlTree->width(), 10);
    EXPECT_GT(window->pnlRight->width(), 10);
    EXPECT_GT(window->ShellListView1->width(), 10);
    EXPECT_EQ(window->Modes().Width0, TWindowModes::kDefaultWidth0);
    window->close();
  }
  // Read after the window has been closed and destroyed, so these are the numbers the next start
  // would use.
  ProfileFile ini = Ini();
  const int width = ini.ReadInteger(QStringLiteral("Window"), QStringLiteral("Width"), -1);
  EXPECT_GT(width, 0);
  EXPECT_LE(width, screen.width());
  EXPECT_LT(ini.ReadInteger(QStringLiteral("Window"), QStringLiteral("TreeWidth"), -1), width);
  EXPECT_LE(ini.ReadInteger(QStringLiteral("FileList"), QStringLiteral("ColumnsWidth0"), -1), screen.width());
  EXPECT_LE(ini.ReadInteger(QStringLiteral("Custom"), QStringLiteral("ArcHeight"), -1), screen.height());
}

// Checks the whole round trip: drag, save on closing, and the same sizes in a second window.
TEST_F(WindowTest, DraggedSplittersAreSavedWhenTheWindowCloses) {
  const QString folder = Folder(QStringLiteral("drag"));
  int tree = 0, list = 0;
  {
    Window window = Open({folder});
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(Shows(window.get(), folder));
    ASSERT_EQ(window->Mode(), WindowMode::Vertical);
    // With the list filling the whole area there would be no space between list and pane to drag.
    ASSERT_FALSE(window->ListFillsArea());
    // Drags a splitter's handle by dx, as the user does with the mouse.
    const auto drag = [](QSplitter* splitter, int dx) {
      // Handle 1 is the one between the first and second widget; QSplitter keeps handle 0 hidden.
      QSplitterHandle* handle = splitter->handle(1);
      const QPoint grip = handle->rect().center();
      QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, grip);
      // Moved in two steps, as a real drag sends several moves before the release.
      QTest::mouseMove(handle, grip + QPoint(dx / 2, 0));
      QTest::mouseMove(handle, grip + QPoint(dx, 0));
      QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, grip + QPoint(dx, 0));
    };
    const int treeBefore = window->splTree->sizes().value(0);
    const int listBefore = window->splList->sizes().value(0);
    drag(window->splTree, 40);
    drag(window->splList, 30);
    tree = window->splTree->sizes().value(0);
    list = window->splList->sizes().value(0);
    // If the handles did not move, the saved sizes would match the old ones and prove nothing, so
    // movement is required first.
    ASSERT_GT(tree, treeBefore);
    ASSERT_GT(list, listBefore);
    window->close();
  }
  ProfileFile ini = Ini();
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Window"), QStringLiteral("TreeWidth"), -1), tree);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("ModeInfo"), QStringLiteral("Width0"), -1), list);
  Window again = Open({folder});
  // Shown again before comparing, because the splitters get their real sizes from the layout of a
  // visible window.
  again->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(again.get()));
  EXPECT_EQ(again->splTree->sizes().value(0), tree);
  EXPECT_EQ(again->splList->sizes().value(0), list);
}

// The normal modes share one set of bars and contents-only has its own. The toolbar is switched
// off in mode 1 and the status bar on in mode 3, and each change must be found again on returning
// to its mode without leaking into the other.
TEST_F(WindowTest, ModesRememberTheirBarsAndContentsOnlyIsReadBackAsVertical) {
  {
    const QString a = Folder(QStringLiteral("a"));
    Window window = Open({a});
    ASSERT_TRUE(Shows(window.get(), a));
    Trigger(window.get(), "mnToolBar");  // toolbar off in mode 1
    Trigger(window.get(), "mnMode3");
    EXPECT_EQ(window->Mode(), WindowMode::ContentsOnly);
    EXPECT_FALSE(window->Command(QStringLiteral("mnToolBar"))->isChecked());
    EXPECT_FALSE(window->Command(QStringLiteral("mnStatusBar"))->isChecked());
    EXPECT_FALSE(window->Command(QStringLiteral("mnAddressBar"))->isChecked());
    EXPECT_FALSE(window->Command(QStringLiteral("mnAddressBar"))->isEnabled());
    // The window is never shown in this test, so visibility is asked relative to the window;
    // isVisible() would be false for everything.
    EXPECT_FALSE(window->pnlList->isVisibleTo(window.get()));
    EXPECT_FALSE(window->pnlTree->isVisibleTo(window.get()));
    EXPECT_TRUE(window->pnlCont->isVisibleTo(window.get()));
    EXPECT_FALSE(window->btnNewDir->isEnabled());
    Trigger(window.get(), "mnStatusBar");  // status bar on in mode 3

    // Back in mode 1 the toolbar is still off, while the address bar and the status bar return as
    // they were there.
    Trigger(window.get(), "mnMode1");
    EXPECT_FALSE(window->Command(QStringLiteral("mnToolBar"))->isChecked());
    EXPECT_TRUE(window->Command(QStringLiteral("mnStatusBar"))->isChecked());
    EXPECT_TRUE(window->Command(QStringLiteral("mnAddressBar"))->isChecked());
    EXPECT_TRUE(window->pnlTree->isVisibleTo(window.get()));
    EXPECT_TRUE(window->pnlList->isVisibleTo(window.get()));
    EXPECT_TRUE(window->btnNewDir->isEnabled());

    Trigger(window.get(), "mnMode2");
    EXPECT_FALSE(window->pnlTree->isVisibleTo(window.get()));
    Trigger(window.get(), "mnMode3");
    EXPECT_TRUE(window->Command(QStringLiteral("mnStatusBar"))->isChecked());
  }
  ProfileFile ini = Ini();
  // The mode is stored as it is, 3, and turned into the vertical mode when read. ToolBar0 belongs
  // to the normal modes' bars and StatusBar1 to those of contents-only.
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Custom"), QStringLiteral("WindowMode"), -1), 3);
  EXPECT_EQ(ini.ReadBool(QStringLiteral("ModeInfo"), QStringLiteral("ToolBar0"), true), false);
  EXPECT_EQ(ini.ReadBool(QStringLiteral("ModeInfo"), QStringLiteral("StatusBar1"), false), true);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Window"), QStringLiteral("TreeWidth"), -1), 200);  // hidden in mode 3
  Window again = Open();
  EXPECT_EQ(again->Mode(), WindowMode::Vertical);
  EXPECT_FALSE(again->Command(QStringLiteral("mnToolBar"))->isChecked());
}

TEST_F(WindowTest, ArrangeTogglesF10AndTheViewButtonSwitchBothWays) {
  Window window = Open({Folder(QStringLiteral("bars"))});
  window->show();
  window->activateWindow();
  // Needed for the F10 part, where the key has to reach a shortcut of the active window.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  TFKivo* w = window.get();
  // Pairs each command with a look at the widget it controls, so that a tick in the menu with no
  // effect is noticed.
  const struct {
    const char* name;
    std::function<bool()> on;
  } toggles[] = {
      {"mnToolBar", [w] { return w->ToolBar1->isVisibleTo(w); }},
      {"mnAddressBar", [w] { return w->AddrBar1->isVisibleTo(w); }},
      {"mnStatusBar", [w] { return w->StatusBar1->isVisibleTo(w); }},
      {"mnContentsView", [w] { return !w->ListFillsArea(); }},
      {"mnAutoContents", [w] { return w->ListFillsArea(); }},  // no file is focused
      {"mnToolCaption", [w] { return w->ToolBar1->toolButtonStyle() == Qt::ToolButtonTextUnderIcon; }},
  };
  for (const auto& toggle : toggles) {
    QAction* item = window->Command(toggle.name);
    const bool before = item->isChecked();
    ASSERT_EQ(toggle.on(), before) << toggle.name;
    // Switched over and back again, so each toggle leaves the window as the next one expects it.
    for (bool expected : {!before, before}) {
      item->trigger();
      EXPECT_EQ(item->isChecked(), expected) << toggle.name;
      EXPECT_EQ(toggle.on(), expected) << toggle.name;
    }
  }
  // The key, the menu item and the toolbar button stand for one state: whichever is used, the
  // others must follow.
  QTest::keyClick(w, Qt::Key_F10);
  EXPECT_FALSE(window->Command("mnContentsView")->isChecked());
  EXPECT_FALSE(window->btnContents->isChecked());
  EXPECT_TRUE(window->ListFillsArea());
  QTest::mouseClick(window->btnContents, Qt::LeftButton);
  EXPECT_TRUE(window->Command("mnContentsView")->isChecked());
  EXPECT_FALSE(window->ListFillsArea());
  QTest::keyClick(w, Qt::Key_F10);
  EXPECT_TRUE(window->ListFillsArea());
}

// The folder is empty, so nothing can be previewed and the automatic pane hides as soon as it is
// switched on.
TEST_F(WindowTest, AutomaticPaneLetsTheListFillTheAreaWhileNothingIsShown) {
  Window window = Open({Folder(QStringLiteral("a"))});
  EXPECT_FALSE(window->ListFillsArea());
  Trigger(window.get(), "mnAutoContents");
  EXPECT_TRUE(window->ListFillsArea());
  // Switched off again first, so that the next check sees the effect of the contents command
  // alone.
  Trigger(window.get(), "mnAutoContents");
  Trigger(window.get(), "mnContentsView");  // pane off
  EXPECT_TRUE(window->ListFillsArea());
  EXPECT_FALSE(window->btnContents->defaultAction()->isChecked());
}

// The cycle runs by number and wraps: from Details (3) to 0, 1 and 2, and the button's step then
// leads from 2 back to 3. The key goes to the tree to show that it works wherever the focus is in
// the window.
TEST_F(WindowTest, F12StepsThroughTheBuiltStylesAndTheStyleButtonDoesTheSame) {
  Window window = Open({Folder(QStringLiteral("a"))});
  for (const char* name : {"mnStyle1", "mnStyle2", "ppStyle1", "ppStyle2", "pp2Style1", "pp2Style2"})
    EXPECT_TRUE(window->Command(name)->isEnabled()) << name;
  const ViewStyle expected[] = {ViewStyle::LargeIcons, ViewStyle::Thumbnails, ViewStyle::Catalog};
  for (ViewStyle style : expected) {
    QTest::keyClick(window->ShellTreeView1, Qt::Key_F12);
    EXPECT_EQ(window->Style(), style);
    EXPECT_TRUE(window->Command(QStringLiteral("ppStyle%1").arg(int(style)))->isChecked());
  }
  // Three of the styles share the list's tile style and differ in what draws the tiles; Details
  // alone uses the report style.
  EXPECT_EQ(window->ShellListView1->Style(), ShellListView::vsTile);
  EXPECT_TRUE(window->Command("ppThumbPrint")->isVisible());
  window->btnViewStyle->defaultAction()->trigger();
  EXPECT_EQ(window->Style(), ViewStyle::Details);
  EXPECT_EQ(window->ShellListView1->Style(), ShellListView::vsReport);
  // The same style can be chosen from several menus, and a choice in one must move the tick in the
  // others.
  Trigger(window.get(), "pp2Style0");
  EXPECT_EQ(window->ShellListView1->Style(), ShellListView::vsTile);
  EXPECT_TRUE(window->Command("mnStyle0")->isChecked());
  EXPECT_FALSE(window->Command("ppThumbPrint")->isVisible());
}

TEST_F(WindowTest, TheLargeIconStyleShowsTilesWithTheDetailsBesideTheIcon) {
  const QString folder = Folder(QStringLiteral("large"));
  MakeFile(folder + QStringLiteral("/a.txt"), 10);
  Window window = Open({folder});
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  ASSERT_TRUE(Shows(window.get(), folder));
  Trigger(window.get(), "mnStyle0");
  ShellListView* list = window->ShellListView1;
  // The drawer is held through a general type; the cast shows that the icon provider is the one in
  // use.
  auto* icons = dynamic_cast<TKvShellIcon*>(list->TileDrawer());
  ASSERT_NE(icons, nullptr);
  EXPECT_EQ(icons->Mode(), TKvShellIcon::mdLargeIcons);
  // The tile follows the font: four lines and 6 pixels of margin. With a font height of 14 a line
  // is 16 and the tile 4 * 16 + 6 = 70 high.
  const int line = list->fontMetrics().height() + 2;
  EXPECT_EQ(list->TileSize(), QSize(162, 4 * line + 6));
  // The provider painted the item's tile and keeps it in its cache.
  EXPECT_TRUE(QTest::qWaitFor([&] { return list->ItemThumbPos(0) >= 0; }));
}

// The limit is exclusive: 8 of 10 is eighty percent and switches, 7 of 10 is exactly seventy and
// does not. The automatic style is kept apart from the user's own, which stays Details throughout
// and is what the window returns to.
TEST_F(WindowTest, FoldersOfMoreThanSeventyPercentPicturesSwitchToThumbnails) {
  Ini().WriteBool(QStringLiteral("Thumbnail"), QStringLiteral("AutoThumbnail"), true);
  // The files are empty, so what counts as a picture is settled by the extension alone.
  const auto fill = [&](const QString& name, int pictures) {
    const QString folder = Folder(name);
    for (int i = 0; i < 10; ++i) {
      QFile file(folder + QStringLiteral("/%1.%2").arg(i).arg(i < pictures ? "jpg" : "txt"));
      EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    }
    return folder;
  };
  const QString eight = fill(QStringLiteral("eight"), 8), seven = fill(QStringLiteral("seven"), 7);
  Window window = Open({eight});
  ASSERT_TRUE(Shows(window.get(), eight));
  EXPECT_EQ(window->Style(), ViewStyle::Thumbnails);
  EXPECT_EQ(window->UserStyle(), ViewStyle::Details);
  EXPECT_EQ(window->ShellListView1->Style(), ShellListView::vsTile);
  // Seven of ten is not more than seventy percent: back to the user's style.
  window->NavigateTo(seven);
  ASSERT_TRUE(Shows(window.get(), seven));
  EXPECT_EQ(window->Style(), ViewStyle::Details);
  // Turned off for the folder, the rule leaves it alone.
  window->NavigateTo(eight);
  ASSERT_TRUE(Shows(window.get(), eight));
  EXPECT_EQ(window->Style(), ViewStyle::Thumbnails);
  // Excluding the folder takes effect at once, without a new visit.
  Trigger(window.get(), "ppThumbDisable");
  EXPECT_TRUE(window->Command("ppThumbDisable")->isChecked());
  EXPECT_EQ(window->Style(), ViewStyle::Details);
}

// The plain folder name is taken beforehand, so the two new folders get (2) and (3). The new file
// keeps its plain name, since its base name is a different one.
TEST_F(WindowTest, NewFoldersAndFilesAreNumberedAndSelectedForRenaming) {
  const QString folder = Folder(QStringLiteral("new"));
  QDir().mkdir(folder + QStringLiteral("/新しいフォルダ"));
  Window window = Open({folder});
  ASSERT_TRUE(Shows(window.get(), folder));
  Trigger(window.get(), "mnNewFolder");
  Trigger(window.get(), "mnNewFolder");
  Trigger(window.get(), "mnNewFile");
  EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/新しいフォルダ (2)")).isDir());
  EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/新しいフォルダ (3)")).isDir());
  EXPECT_EQ(QFileInfo(folder + QStringLiteral("/新しいファイル")).size(), 0);
  EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/新しいファイル")).isFile());
  // The new entry has to appear in the list before it can be focused, so this is waited for.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const int focused = window->ShellListView1->FocusedIndex();
    return focused >= 0 && window->ShellListView1->ItemName(focused) == QStringLiteral("新しいファイル");
  }));
  EXPECT_EQ(window->ShellListView1->SelCount(), 1);
}

TEST_F(WindowTest, StatusBarDescribesARealSelection) {
  const QString folder = Folder(QStringLiteral("sizes"));
  MakeFile(folder + QStringLiteral("/a.bin"), 500);
  MakeFile(folder + QStringLiteral("/b.bin"), 700);
  MakeFile(folder + QStringLiteral("/c.bin"), 800);
  // Naming a file opens its folder with that file focused.
  Window window = Open({folder + QStringLiteral("/a.bin")});
  ASSERT_TRUE(Shows(window.get(), folder));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->FocusedFile() == folder + QStringLiteral("/a.bin"); }));
  EXPECT_EQ(window->StatusText(1), QStringLiteral("a.bin"));
  EXPECT_EQ(window->StatusText(2), QStringLiteral("500バイト"));
  Trigger(window.get(), "ppSelectAll");
  // The total is 500 + 700 + 800 = 2000 bytes, and 2000 / 1024 = 1.953 gives 1.95KB. The text
  // follows the selection with a delay, hence the wait.
  EXPECT_TRUE(QTest::qWaitFor([&] {
    return window->StatusText(0) == QStringLiteral("3 個のオブジェクトを選択 (1.95KB)");
  })) << window->StatusText(0).toStdString();
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Kivo - sizes"));
}

// Opened on a folder with nothing selected, the first command must warn and copy nothing.
// Afterwards the folder and the file are both selected, and their entries are joined with CR LF in
// list order with none at the end.
TEST_F(WindowTest, ToolCommandsNeedASelectionAndCopyNamesAndPaths) {
  const QString folder = Folder(QStringLiteral("tools"));
  Folder(QStringLiteral("tools/sub"));
  MakeFile(folder + QStringLiteral("/x.txt"), 3);
  Window window = Open({folder});
  ASSERT_TRUE(Shows(window.get(), folder));
  Trigger(window.get(), "mnCopyPath");
  EXPECT_EQ(responder.warnings, QStringList{QStringLiteral("ファイルが選択されていません。")});

  Trigger(window.get(), "ppSelectAll");
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->ShellListView1->SelCount() == 2; }));
  Trigger(window.get(), "mnCopyPath");
  EXPECT_EQ(QApplication::clipboard()->text(), folder + QStringLiteral("/sub\r\n") + folder + QStringLiteral("/x.txt"));
  Trigger(window.get(), "mnCopyName");
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("sub\r\nx.txt"));
  // A marker on the clipboard tells an emptied clipboard from an untouched one.
  QApplication::clipboard()->setText(QStringLiteral("keep"));
  Trigger(window.get(), "mnCopyLink");  // no links among them
  EXPECT_EQ(QApplication::clipboard()->text(), QString());
  // Still the single warning from the start: a selection without links is not reported as an empty
  // selection.
  EXPECT_EQ(responder.warnings.size(), 1);
}

// Nothing is selected, so "%2" has no names and its argument disappears, leaving the bare program
// started in the shown folder.
TEST_F(WindowTest, GrepAndNewWindowStartProgramsWithArgumentLists) {
  const QString folder = Folder(QStringLiteral("grep"));
  Ini().WriteString(QStringLiteral("Custom"), QStringLiteral("GrepExe"), QStringLiteral("/opt/grepper \"%2\""));
  Window window = Open({folder});
  ASSERT_TRUE(Shows(window.get(), folder));
  EXPECT_TRUE(window->Command(QStringLiteral("mnGrep"))->isEnabled());
  Trigger(window.get(), "mnGrep");
  ASSERT_EQ(launches.size(), 1);
  EXPECT_EQ(launches[0].target, QStringLiteral("/opt/grepper"));
  EXPECT_TRUE(launches[0].arguments.isEmpty());
  EXPECT_EQ(launches[0].workingDir, folder);

  // A new window is this same program started again with the current folder as its one argument.
  Trigger(window.get(), "mnNewWindow");
  ASSERT_EQ(launches.size(), 2);
  EXPECT_EQ(launches[1].target, ProgramPaths::ExecutablePath());
  EXPECT_EQ(launches[1].arguments, QStringList{folder});
}

// History grows to A, B, C and steps back to A. Visiting D from there cuts off B and C, which
// leaves A and D.
TEST_F(WindowTest, BackAndForwardFollowTheHistoryAndSkipAFolderThatHasGone) {
  const QString a = Folder(QStringLiteral("A")), b = Folder(QStringLiteral("B")), c = Folder(QStringLiteral("C"));
  Window window = Open({a});
  ASSERT_TRUE(Shows(window.get(), a));
  for (const QString& folder : {b, c}) {
    window->NavigateTo(folder);
    ASSERT_TRUE(Shows(window.get(), folder));
  }
  EXPECT_TRUE(window->btnPrev->isEnabled());
  EXPECT_FALSE(window->btnNext->isEnabled());
  Trigger(window.get(), "mnBack");
  ASSERT_TRUE(Shows(window.get(), b));
  Trigger(window.get(), "mnBack");
  ASSERT_TRUE(Shows(window.get(), a));
  EXPECT_TRUE(window->Command(QStringLiteral("mnForward"))->isEnabled());
  const QString d = Folder(QStringLiteral("D"));
  window->NavigateTo(d);
  ASSERT_TRUE(Shows(window.get(), d));
  EXPECT_FALSE(window->btnNext->isEnabled());
  ASSERT_EQ(window->History().Entries.size(), 2);

  ASSERT_TRUE(QDir(a).removeRecursively());
  // A no longer exists. The window stays on D, yet the position in the history still moves to 0,
  // so a second Back would not try the same folder again.
  Trigger(window.get(), "mnBack");
  // No folder change can be waited for here, so pending events are run once to give a wrong move
  // the chance to show.
  QCoreApplication::processEvents();
  EXPECT_EQ(window->CurrentFolder(), d);
  EXPECT_EQ(window->History().Index, 0);

  Trigger(window.get(), "mnUp");  // up
  EXPECT_TRUE(Shows(window.get(), root));
}

TEST_F(WindowTest, OftenUsedFoldersAreStoredOnceAndRecentFoldersListed) {
  QStringList folders;
  for (int i = 0; i < 12; ++i)
    folders.append(Folder(QStringLiteral("r%1").arg(i)));
  {
    Window window = Open({folders[0]});
    ASSERT_TRUE(Shows(window.get(), folders[0]));
    // Added twice, stored once.
    Trigger(window.get(), "mnAddOften");
    Trigger(window.get(), "mnAddOften");
    EXPECT_EQ(Ini().ReadSection(QStringLiteral("OftenDir")), QStringList{folders[0]});
    QMenu* often = window->Menu(QStringLiteral("mnOftenDir"));
    // No recent folder is on offer yet, so the separator above that part of the menu is hidden.
    EXPECT_FALSE(window->Command("mnSpaRecent")->isVisible());
    for (int i = 1; i < 12; ++i) {
      window->NavigateTo(folders[i]);
      ASSERT_TRUE(Shows(window.get(), folders[i]));
    }
    // Recent entries are told apart by tag 0; separators and hidden items are not counted. The
    // menu shows ten although more folders were visited.
    int recentShown = 0;
    for (QAction* item : often->actions())
      if (MenuTag(item) == 0 && !item->isSeparator() && item->isVisible())
        ++recentShown;
    EXPECT_EQ(recentShown, 10);
    EXPECT_TRUE(window->Command("mnSpaRecent")->isVisible());
    EXPECT_EQ(often->actions().first()->text(), folders[0]);
  }
  // The file holds all twelve visited folders with the latest first, so the limit of ten belongs
  // to the menu and not to the stored list.
  TRecentFolders saved;
  ASSERT_TRUE(saved.LoadFrom(GetExeDir() + QStringLiteral("Recent.dat")));
  EXPECT_EQ(saved.Items.first(), folders[11]);
  EXPECT_EQ(saved.Items.size(), 12);
}

// Points HOME at a temporary folder, so that a path below it can be created and compared. The last
// folder is stored relative to the home moniker and must lead back to the same path at the next
// start.
TEST_F(WindowTest, LastFolderUnderHomeIsStoredAsMyDocumentsAndRestored) {
  const QString homeDir = Folder(QStringLiteral("home"));
  const QByteArray previous = qgetenv("HOME");
  qputenv("HOME", QFile::encodeName(homeDir));
  const QString pictures = Folder(QStringLiteral("home/Pictures"));
  {
    Window window = Open({pictures});
    ASSERT_TRUE(Shows(window.get(), pictures));
    EXPECT_EQ(window->FolderMoniker(window->ShellTreeView1->Selected()),
              QString::fromLatin1(ShellMoniker::MyDocuments) + QStringLiteral("/Pictures"));
  }
  EXPECT_EQ(Ini().ReadString(QStringLiteral("Custom"), QStringLiteral("LastFolder"), {}),
            QString::fromLatin1(ShellMoniker::MyDocuments) + QStringLiteral("/Pictures"));
  {
    Window again = Open();
    EXPECT_TRUE(Shows(again.get(), pictures));
  }
  // The environment belongs to the whole process and would otherwise affect the tests that follow.
  qputenv("HOME", previous);
}

// Three items are selected: a link to a folder, a folder and a document. The executed one, the
// link, is followed in this window; the other folder goes to a new window and the document is
// launched.
TEST_F(WindowTest, ExecutingFoldersNavigatesOneAndOpensTheOtherInANewWindow) {
  const QString folder = Folder(QStringLiteral("exec"));
  const QString target = Folder(QStringLiteral("exec/target"));
  const QString other = Folder(QStringLiteral("exec/other"));
  ShellLinkInfo link;
  link.kind = ShellLinkInfo::DesktopLink;
  link.target = target;
  link.name = QStringLiteral("to target");
  ASSERT_TRUE(ShellLink::WriteDesktopEntry(folder + QStringLiteral("/link.desktop"), link));
  MakeFile(folder + QStringLiteral("/doc.txt"), 1);
  Window window = Open({folder});
  ASSERT_TRUE(Shows(window.get(), folder));
  ShellListView* list = window->ShellListView1;
  const int linkRow = list->IndexOfName(QStringLiteral("link.desktop"));
  const int otherRow = list->IndexOfName(QStringLiteral("other"));
  const int docRow = list->IndexOfName(QStringLiteral("doc.txt"));
  ASSERT_GE(linkRow, 0);
  list->SetSelected(linkRow, true);
  list->SetSelected(otherRow, true);
  list->SetSelected(docRow, true);
  // Starts as true so that the handler has to clear it; false tells the list not to run its own
  // action as well.
  bool defaultAction = true;
  Q_EMIT list->OnShExecute(linkRow, &defaultAction);
  EXPECT_FALSE(defaultAction);
  EXPECT_TRUE(Shows(window.get(), target));
  // Two launches and not three: the navigation in this window is not a launch. The folder comes
  // before the document.
  ASSERT_EQ(launches.size(), 2);
  EXPECT_EQ(launches[0].target, ProgramPaths::ExecutablePath());
  EXPECT_EQ(launches[0].arguments, QStringList{other});
  EXPECT_EQ(launches[1].kind, LaunchRequest::Document);
  EXPECT_EQ(launches[1].target, folder + QStringLiteral("/doc.txt"));
}

// Starts on b, the middle of three, so there is a neighbour on both sides. Right moves to c, and a
// further Right or a Down changes nothing.
TEST_F(WindowTest, ArrowKeysInTheIconStylesStepInListOrderAndStopAtTheEnds) {
  const QString folder = Folder(QStringLiteral("icons"));
  for (const char* name : {"a", "b", "c"})
    MakeFile(folder + QLatin1Char('/') + QLatin1String(name), 1);
  Window window = Open({folder + QStringLiteral("/b")});
  ASSERT_TRUE(Shows(window.get(), folder));
  Trigger(window.get(), "mnStyle0");
  ShellListView* list = window->ShellListView1;
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->FocusedIndex() == 1; }));
  QTest::keyClick(list->CurrentView(), Qt::Key_Right);
  EXPECT_EQ(list->FocusedIndex(), 2);
  EXPECT_EQ(list->SelectedIndexes(), QList<int>{2});
  QTest::keyClick(list->CurrentView(), Qt::Key_Right);  // the last item: nothing
  EXPECT_EQ(list->FocusedIndex(), 2);
  QTest::keyClick(list->CurrentView(), Qt::Key_Down);  // swallowed
  EXPECT_EQ(list->FocusedIndex(), 2);
  // Two steps with Shift, from 2 to 0, extend the selection from where it began and keep all three
  // items.
  QTest::keyClick(list->CurrentView(), Qt::Key_Left, Qt::ShiftModifier);
  QTest::keyClick(list->CurrentView(), Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(list->FocusedIndex(), 0);
  EXPECT_EQ(list->SelectedIndexes(), (QList<int>{0, 1, 2}));
  // Shift is released explicitly, so it does not count as held in whatever runs next.
  QTest::keyRelease(list->CurrentView(), Qt::Key_Shift, Qt::NoModifier);
}

// Changes the settings file behind the window's back, then posts the reload code to it over the
// bus. The sender here is the test itself, which finds the window by its class as another instance
// would.
TEST_F(WindowTest, ReloadCodesFromAnotherInstanceReadTheListsAgain) {
  const QString folder = Folder(QStringLiteral("reload"));
  Window window = Open({folder});
  ASSERT_TRUE(Shows(window.get(), folder));
  Ini().WriteList(QStringLiteral("OftenDir"), {QStringLiteral("/x/often")});
  const BusWindow own = InstanceBus::FindWindow(kMainWindowClass);
  ASSERT_FALSE(own.isNull());
  ASSERT_TRUE(InstanceBus::Post(own, KvCommand(KVC_RELOAD_OFTENDIR)));
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return window->OftenDir()->Folders() == QStringList{QStringLiteral("/x/often")}; }));
}

TEST_F(WindowTest, ReloadedSettingsReachTheContentsPaneAndItsExtensionLists) {
  const QString folder = Folder(QStringLiteral("reload"));
  Window window = Open({folder});
  ASSERT_TRUE(Shows(window.get(), folder));
  // Confirms that ".pic" is unknown at first; otherwise the check after the reload would pass
  // without one.
  ASSERT_EQ(window->Examine()->Classify(QStringLiteral("a.pic")), ckNone);
  {
    ProfileFile ini = Ini();
    const QString images = TKvExamine::ListSection(ckImage);
    // Adds to the section that is already stored, so the known image types are kept.
    ini.WriteList(images, ini.ReadSection(images) << QStringLiteral(".pic"));
    ini.WriteBool(QStringLiteral("Custom"), QStringLiteral("ShowFix"), true);
  }
  ASSERT_TRUE(InstanceBus::Post(InstanceBus::FindWindow(kMainWindowClass), KvCommand(KVC_RELOAD_SETTINGS)));
  // The message arrives through the event loop, so its effect is waited for. ShowFix comes with
  // the same reload and can be checked directly afterwards.
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->Examine()->Classify(QStringLiteral("a.pic")) == ckImage; }));
  EXPECT_TRUE(window->Contents()->ShowFix);
}

// Visits A/B, then A, then their parent. The menu built for the parent lists both with A first, as
// it was visited last, and shows the paths relative to that parent.
TEST_F(WindowTest, TheTreeMenuOffersRecentSubFoldersMostRecentFirst) {
  const QString a = Folder(QStringLiteral("A")), ab = Folder(QStringLiteral("A/B"));
  Window window = Open({ab});
  ASSERT_TRUE(Shows(window.get(), ab));
  window->NavigateTo(a);
  ASSERT_TRUE(Shows(window.get(), a));
  window->NavigateTo(root);
  ASSERT_TRUE(Shows(window.get(), root));
  window->show();
  window->activateWindow();
  window->ShellTreeView1->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->ShellTreeView1->hasFocus(); }));
  ShellMenuContext context;
  context.parent = window.get();
  // Building the menu is also what fills the recent entries, so the captions are read after this.
  std::unique_ptr<QMenu> menu(window->ShellPopupMenu1->BuildMenu({root}, context));
  QAction* recent = window->Command("spRecent");
  ASSERT_TRUE(recent->isVisible());
  QStringList captions;
  for (QAction* item : recent->menu()->actions())
    captions.append(item->text());
  EXPECT_EQ(captions, (QStringList{QStringLiteral("A"), QStringLiteral("A/B")}));
  recent->menu()->actions().last()->trigger();
  EXPECT_TRUE(Shows(window.get(), ab));
}

// Four names for four outcomes. Folders have a colour of their own, "a.TXT" matches the ".txt"
// group whatever its case, the hidden file takes the attribute colour although its extension is in
// the group too, and the rest get the default.
TEST_F(WindowTest, ListNamesTakeTheirGroupOrAttributeColour) {
  const QString folder = Folder(QStringLiteral("colours"));
  Folder(QStringLiteral("colours/sub"));
  MakeFile(folder + QStringLiteral("/a.TXT"), 1);
  MakeFile(folder + QStringLiteral("/.hidden.txt"), 1);
  MakeFile(folder + QStringLiteral("/plain"), 1);
  // The group's colour is the key and its extensions are the value.
  Ini().WriteString(QStringLiteral("ListColors.Exts"), QStringLiteral("00AA00"), QStringLiteral(".txt"));
  Window window = Open({folder});
  ASSERT_TRUE(Shows(window.get(), folder));
  ShellListView* list = window->ShellListView1;
  const auto colorOf = [&](const char* name) { return window->ListColor(list->IndexOfName(QLatin1String(name))); };
  EXPECT_EQ(colorOf("sub"), 0xFE0000u);
  EXPECT_EQ(colorOf("a.TXT"), 0x00AA00u);
  EXPECT_EQ(colorOf(".hidden.txt"), 0x808080u);
  EXPECT_EQ(colorOf("plain"), 0x80000008u);
}

// Style 0 is chosen normally and becomes the user's style. Style 3 is then chosen with Shift held:
// it is shown, but the user's style stays 0, and 0 is what the file holds afterwards.
TEST_F(WindowTest, AStyleChosenWithShiftIsShownButNotStored) {
  const QString folder = Folder(QStringLiteral("shift"));
  {
    Window window = Open({folder});
    ASSERT_TRUE(Shows(window.get(), folder));
    QWindow* handle = window->windowHandle();
    ASSERT_NE(handle, nullptr);
    // Starts from a known state, in case Shift still counts as pressed from earlier.
    QTest::keyRelease(handle, Qt::Key_Shift, Qt::NoModifier);
    ASSERT_FALSE(IsKeyDown(VK_SHIFT));
    Trigger(window.get(), "mnStyle0");
    // Sent to the native window handle, so that the key passes through the application's general
    // key tracking and IsKeyDown sees it.
    QTest::keyPress(handle, Qt::Key_Shift, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    ASSERT_TRUE(IsKeyDown(VK_SHIFT));
    Trigger(window.get(), "mnStyle3");
    QTest::keyRelease(handle, Qt::Key_Shift, Qt::NoModifier);
    EXPECT_EQ(window->Style(), ViewStyle::Details);
    EXPECT_EQ(window->UserStyle(), ViewStyle::LargeIcons);
  }
  EXPECT_EQ(Ini().ReadInteger(QStringLiteral("Custom"), QStringLiteral("ViewStyle"), -1), 0);
}

// The digits count the entries of the move menu from the top: the desktop, the home folder, then
// the volumes.
TEST_F(WindowTest, AltAndADigitOpensTheMoveMenuEntries) {
  const QString folder = Folder(QStringLiteral("alt"));
  Window window = Open({folder});
  ASSERT_TRUE(Shows(window.get(), folder));
  QTest::keyClick(window->ShellTreeView1, Qt::Key_1, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->CurrentFolder() == ShellNamespace::DesktopPath(); }));
  QTest::keyClick(window->ShellTreeView1, Qt::Key_2, Qt::AltModifier);
  EXPECT_TRUE(Shows(window.get(), ShellNamespace::HomePath()));
  // The volumes follow: "/" first.
  QTest::keyClick(window->ShellTreeView1, Qt::Key_3, Qt::AltModifier);
  EXPECT_TRUE(Shows(window.get(), QStringLiteral("/")));
}

// The files hold one byte each, so they are sorted into viewable and not by extension alone. Of
// the four names 1.png and 4.png take part in the show.
TEST_F(WindowTest, SlideShowStepsOverArchivesAndFilesWithoutViewerAndWraps) {
  const QString folder = Folder(QStringLiteral("slides"));
  for (const char* name : {"1.png", "2.zip", "3.bin", "4.png"})
    MakeFile(folder + QLatin1Char('/') + QLatin1String(name), 1);
  Ini().WriteInteger(QStringLiteral("Custom"), QStringLiteral("SlideTick"), 1);
  Window window = Open({folder + QStringLiteral("/4.png")});
  ASSERT_TRUE(Shows(window.get(), folder));
  ASSERT_TRUE(window->Command("mnSlideShow")->isEnabled());
  ShellListView* list = window->ShellListView1;
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->FocusedIndex() == list->IndexOfName(QStringLiteral("4.png")); }));
  // The focused file is selected, so the first step moves on from it, wrapping.
  Trigger(window.get(), "mnSlideShow");
  EXPECT_TRUE(window->Command("mnSlideShow")->isChecked());
  // The first step is taken at once, without waiting for the timer.
  EXPECT_EQ(list->ItemName(list->FocusedIndex()), QStringLiteral("1.png"));
  EXPECT_EQ(list->SelCount(), 1);
  // One tick (a second) later, past the archive and the file without viewer.
  EXPECT_TRUE(QTest::qWaitFor([&] { return list->ItemName(list->FocusedIndex()) == QStringLiteral("4.png"); }, 3000));
  EXPECT_EQ(list->SelCount(), 1);
  // The same command stops the show, and its tick goes away.
  Trigger(window.get(), "mnSlideShow");  // a running show stays stopped
  EXPECT_FALSE(window->Command(QStringLiteral("mnSlideShow"))->isChecked());
  Trigger(window.get(), "mnContentsView");  // no slide show without the pane
  EXPECT_FALSE(window->Command(QStringLiteral("mnSlideShow"))->isEnabled());
}

// Three pictures are selected but one is executed. One viewer starts, for b.png, instead of one
// per selected file.
TEST_F(WindowTest, TheBuiltInViewerOpensOnceForTheExecutedImage) {
  const QString folder = Folder(QStringLiteral("viewer"));
  for (const char* name : {"a.png", "b.png", "c.png"})
    MakeFile(folder + QLatin1Char('/') + QLatin1String(name), 1);
  Ini().WriteBool(QStringLiteral("Custom"), QStringLiteral("BuildViewer"), true);
  Window window = Open({folder});
  ASSERT_TRUE(Shows(window.get(), folder));
  ShellListView* list = window->ShellListView1;
  list->SelectAll();
  bool defaultAction = false;
  Q_EMIT list->OnShExecute(list->IndexOfName(QStringLiteral("b.png")), &defaultAction);
  ASSERT_EQ(launches.size(), 1);
  EXPECT_EQ(launches[0].target, ProgramPaths::ExecutablePath());
  EXPECT_EQ(launches[0].arguments, (QStringList{QStringLiteral("/VIEWER"), folder + QStringLiteral("/b.png")}));
}

// Shift means removal for an often-used entry only. The recent entry b is triggered under the same
// held key and still navigates; the often-used a then disappears from the list and the file while
// the window stays on b.
TEST_F(WindowTest, ShiftClickRemovesAnOftenUsedFolderButOpensARecentOne) {
  const QString a = Folder(QStringLiteral("often/a")), b = Folder(QStringLiteral("often/b"));
  Ini().WriteList(QStringLiteral("OftenDir"), {a});
  Window window = Open({b});
  ASSERT_TRUE(Shows(window.get(), b));
  window->NavigateTo(a);
  ASSERT_TRUE(Shows(window.get(), a));
  QMenu* often = window->Menu(QStringLiteral("mnOftenDir"));
  QAction* recentB = nullptr;
  // Tag 0 marks the recent entries, so an often-used one with the same text would not be taken by
  // mistake.
  for (QAction* item : often->actions())
    if (MenuTag(item) == 0 && item->text() == b)
      recentB = item;
  ASSERT_NE(recentB, nullptr);
  QWindow* handle = window->windowHandle();
  QTest::keyPress(handle, Qt::Key_Shift, Qt::ShiftModifier);
  QCoreApplication::processEvents();
  recentB->trigger();
  EXPECT_TRUE(Shows(window.get(), b));
  // Looked up again instead of kept from before, since visiting b may have changed the menu.
  often->actions().first()->trigger();  // the often-used a
  QTest::keyRelease(handle, Qt::Key_Shift, Qt::NoModifier);
  EXPECT_TRUE(window->OftenDir()->Folders().isEmpty());
  EXPECT_TRUE(Ini().ReadSection(QStringLiteral("OftenDir")).isEmpty());
  EXPECT_EQ(window->CurrentFolder(), b);
}

TEST_F(WindowTest, PasteIsOfferedForCopiedFilesAndCopiesThemIntoTheFolder) {
  const QString source = Folder(QStringLiteral("paste/source"));
  const QString target = Folder(QStringLiteral("paste/target"));
  MakeFile(source + QStringLiteral("/p.txt"), 5);
  Window window = Open({target});
  ASSERT_TRUE(Shows(window.get(), target));
  QApplication::clipboard()->clear();
  // The paste command is brought up to date when the menu is about to open, so the signal is sent
  // by hand and no menu has to appear.
  Q_EMIT window->PopupMenu1->aboutToShow();
  EXPECT_FALSE(window->Command(QStringLiteral("ppPaste"))->isEnabled());
  ShellClipboard::Put({source + QStringLiteral("/p.txt")}, false);
  Q_EMIT window->PopupMenu1->aboutToShow();
  EXPECT_TRUE(window->Command(QStringLiteral("ppPaste"))->isEnabled());
  Trigger(window.get(), "ppPaste");
  // Waits for the full 5 bytes, not just for the name, because the copy may still be running. The
  // source must still be there, as this was a copy and not a move.
  EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo(target + QStringLiteral("/p.txt")).size() == 5; }));
  EXPECT_TRUE(QFileInfo::exists(source + QStringLiteral("/p.txt")));
}

// A path to an existing file is refused and the window stays where it is; the folder that holds
// the file is accepted.
TEST_F(WindowTest, EnterInTheAddressBoxNavigatesToAFolderOnly) {
  const QString start = Folder(QStringLiteral("addr/start"));
  const QString there = Folder(QStringLiteral("addr/there"));
  MakeFile(there + QStringLiteral("/f.txt"), 1);
  Window window = Open({start});
  ASSERT_TRUE(Shows(window.get(), start));
  // The box follows the window's folder, here at the start and again after the jump.
  EXPECT_EQ(window->ShComboBox1->Text(), start);
  window->ShComboBox1->SetText(there + QStringLiteral("/f.txt"));
  QTest::keyClick(window->ShComboBox1, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(window->CurrentFolder(), start);
  window->ShComboBox1->SetText(there);
  QTest::keyClick(window->ShComboBox1, Qt::Key_Return);
  EXPECT_TRUE(Shows(window.get(), there));
  EXPECT_EQ(window->ShComboBox1->Text(), there);
}

TEST_F(WindowTest, TheThumbnailExclusionOfAFolderIsToggledAndStored) {
  const QString folder = Folder(QStringLiteral("exclude"));
  // The exclusion command is offered while automatic thumbnails are on, so the setting comes
  // first.
  Ini().WriteBool(QStringLiteral("Thumbnail"), QStringLiteral("AutoThumbnail"), true);
  Window window = Open({folder});
  ASSERT_TRUE(Shows(window.get(), folder));
  QAction* command = window->Command(QStringLiteral("ppThumbDisable"));
  EXPECT_TRUE(command->isVisible());
  Trigger(window.get(), "ppThumbDisable");
  EXPECT_TRUE(command->isChecked());
  // Stored as soon as the command runs, not when the window closes; the second use takes the entry
  // out again.
  EXPECT_EQ(Ini().ReadSection(QStringLiteral("ThumbDisable")), QStringList{folder});
  Trigger(window.get(), "ppThumbDisable");
  EXPECT_FALSE(command->isChecked());
  EXPECT_TRUE(Ini().ReadSection(QStringLiteral("ThumbDisable")).isEmpty());
}

// From C the back list reads B, A and the forward list from A reads B, C: the nearest step comes
// first on both sides.
TEST_F(WindowTest, HistoryDropDownsListNearestFirstAndJumpThere) {
  const QString a = Folder(QStringLiteral("A")), b = Folder(QStringLiteral("B")), c = Folder(QStringLiteral("C"));
  Window window = Open({a});
  ASSERT_TRUE(Shows(window.get(), a));
  for (const QString& folder : {b, c}) {
    window->NavigateTo(folder);
    ASSERT_TRUE(Shows(window.get(), folder));
  }
  QMenu* back = window->btnPrev->menu();
  // The drop-downs are filled on this signal; without it their entries would not match the current
  // position.
  Q_EMIT back->aboutToShow();
  QStringList captions;
  for (QAction* item : back->actions())
    captions.append(item->text());
  EXPECT_EQ(captions, (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
  back->actions().last()->trigger();
  ASSERT_TRUE(Shows(window.get(), a));
  QMenu* forward = window->btnNext->menu();
  Q_EMIT forward->aboutToShow();
  captions.clear();
  for (QAction* item : forward->actions())
    captions.append(item->text());
  EXPECT_EQ(captions, (QStringList{QStringLiteral("B"), QStringLiteral("C")}));
  // Jumping moves the position and keeps the entries, unlike a visit to a new folder.
  EXPECT_EQ(window->History().Entries.size(), 3);
}

// Stepping with Down through photographs too large to decode at once: each
// goes to the decoding worker, and the pane ends on the last one with its
// size in the status bar and its commands enabled.
TEST_F(WindowTest, DownThroughLargePhotographsEndsOnTheLastOne) {
  const QString folder = Folder(QStringLiteral("photos"));
  QImage photo(1400, 1000, QImage::Format_BGR888);
  // Fills the picture with pseudo-random bytes. Noise compresses badly, which keeps each JPEG
  // above SyncBytes, as the check after saving requires; a plain colour would shrink far below it.
  // The fixed start value gives the same picture on each run, and the unsigned multiplication may
  // wrap.
  quint32 state = 7;
  for (int y = 0; y < photo.height(); ++y) {
    uchar* row = photo.scanLine(y);
    for (int x = 0; x < photo.width() * 3; ++x)
      row[x] = uchar((state = state * 1664525u + 1013904223u) >> 24);
  }
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
    ASSERT_TRUE(SaveJpeg(photo, folder + QLatin1Char('/') + name, 90));
    ASSERT_GT(QFileInfo(folder + QLatin1Char('/') + name).size(), TFImageView::SyncBytes);
  }
  Window window = Open({folder + QStringLiteral("/a.jpg")});
  ASSERT_TRUE(Shows(window.get(), folder));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->StatusText(5) == QStringLiteral("X:1400 / Y:1000"); }));
  auto* viewer = qobject_cast<TFImageView*>(window->Contents()->ActiveViewer());
  ASSERT_NE(viewer, nullptr);
  ShellListView* list = window->ShellListView1;
  for (const char* name : {"b.jpg", "c.jpg"}) {
    // The next key goes out as soon as the focus has moved, without waiting for the decoding, so a
    // load can be overtaken by the next one.
    QTest::keyClick(list->CurrentView(), Qt::Key_Down);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return window->FocusedFile() == folder + QLatin1Char('/') + QLatin1String(name); }));
  }
  // The three pictures have the same size, so the status text alone can't tell which one is shown.
  // Loading must have ended as well, and the file name is compared next.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return !viewer->Loading() && window->StatusText(5) == QStringLiteral("X:1400 / Y:1000"); }));
  EXPECT_EQ(window->Contents()->CurrentFile(), folder + QStringLiteral("/c.jpg"));
  EXPECT_FALSE(viewer->ImageBox1->Image()->Bitmap().isNull());
  EXPECT_TRUE(window->Command(QStringLiteral("mnSaveAs"))->isEnabled());
}

// Shows a 32 by 32 picture, then moves to a file of 300 letters named as a PNG.
TEST_F(WindowTest, AFocusedPictureShowsInThePaneAndADamagedOneShowsNoPreview) {
  const QString picture = TestSupport::Fixture(QStringLiteral("png/basn2c08.png"));
  const QString folder = QFileInfo(picture).absolutePath();
  const QString damaged = Folder(QStringLiteral("damaged")) + QStringLiteral("/bad.png");
  MakeFile(damaged, 300);
  Window window = Open({picture});
  ASSERT_TRUE(Shows(window.get(), folder));
  ASSERT_EQ(window->FocusedFile(), picture);
  TKvContents* contents = window->Contents();
  auto* viewer = qobject_cast<TFImageView*>(contents->ActiveViewer());
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(viewer->isVisibleTo(window->pnlCont));
  EXPECT_FALSE(contents->NoPreviewPanel()->isVisibleTo(window->pnlCont));
  EXPECT_EQ(viewer->ImageBox1->Image()->Bitmap().size(), QSize(32, 32));
  // Numbers are padded to four places, which is where the spaces come from.
  EXPECT_EQ(window->StatusText(5), QStringLiteral("X:  32 / Y:  32"));
  EXPECT_TRUE(window->Command(QStringLiteral("mnSaveAs"))->isEnabled());
  EXPECT_TRUE(window->Command(QStringLiteral("mnPrint"))->isEnabled());
  // Saving needs a changed picture or another reason that a freshly opened one does not give,
  // while saving under a name is possible at once.
  EXPECT_FALSE(window->Command(QStringLiteral("mnSave"))->isEnabled());

  // NavigateTo also takes a file: it goes to the file's folder and focuses it.
  window->NavigateTo(damaged);
  ASSERT_TRUE(Shows(window.get(), QFileInfo(damaged).absolutePath()));
  ASSERT_EQ(window->FocusedFile(), damaged);
  EXPECT_EQ(contents->ActiveViewer(), nullptr);
  // The viewer is hidden and not destroyed, so the pointer from before can still be asked.
  EXPECT_FALSE(viewer->isVisibleTo(window->pnlCont));
  EXPECT_TRUE(contents->NoPreviewPanel()->isVisibleTo(window->pnlCont));
  // The status bar says why the damaged picture is not shown.
  EXPECT_EQ(window->StatusText(5), PictureOutcome(PictureStatus::Broken).Reason());
  for (const char* item : {"mnSave", "mnSaveAs", "mnPrint"})
    EXPECT_FALSE(window->Command(QString::fromLatin1(item))->isEnabled()) << item;
}

// The steps go from picture to picture, to a damaged file and back. Items added again for each
// picture would be counted twice, and items left behind would show up at the damaged one.
TEST_F(WindowTest, ViewerItemsJoinTheContentsMenuAndToolbarOnceAndLeaveWithTheViewer) {
  const QString folder = QFileInfo(TestSupport::Fixture(QStringLiteral("png/basn2c08.png"))).absolutePath();
  const QString damaged = Folder(QStringLiteral("damaged")) + QStringLiteral("/bad.png");
  MakeFile(damaged, 300);
  Window window = Open();
  QMenu* menu = window->Menu(QStringLiteral("mnContents"));
  ASSERT_NE(menu, nullptr);
  const QString zoomItem = QStringLiteral("通常サイズ(&N)");
  const QString zoomButton = QStringLiteral("通常");
  const struct {
    QString path;
    int expected;
  } steps[] = {{folder + QStringLiteral("/basn2c08.png"), 1},
               {folder + QStringLiteral("/basn0g08.png"), 1},
               {damaged, 0},
               {folder + QStringLiteral("/basn2c08.png"), 1},
               {folder + QStringLiteral("/basn6a08.png"), 1}};
  for (const auto& step : steps) {
    window->NavigateTo(step.path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->FocusedFile() == step.path; })) << step.path.toStdString();
    // Read anew for each step, since viewer items come and go in the menu.
    const QList<QAction*> items = menu->actions();
    EXPECT_EQ(Occurrences(items, zoomItem), step.expected) << step.path.toStdString();
    EXPECT_EQ(Occurrences(window->ToolBar1->actions(), zoomButton), step.expected);
    // The three choices and their separator stay on top; the separator shows only above viewer items.
    EXPECT_EQ(items[0]->objectName(), QStringLiteral("mnContMode0"));
    EXPECT_EQ(items[2]->objectName(), QStringLiteral("mnContMode2"));
    ASSERT_TRUE(items[3]->isSeparator());
    EXPECT_EQ(items[3]->isVisible(), step.expected == 1);
    if (step.expected) {
      EXPECT_EQ(items[4]->text(), zoomItem);
    }
    for (const QAction* item : items)
      EXPECT_TRUE(!item->isSeparator() || item->text().isEmpty()) << item->text().toStdString();
  }
}

// Starts on a file that has no viewer, so the list fills the area; the picture brings the pane
// back, and leaving it hides the pane again.
TEST_F(WindowTest, TheAutomaticPaneHidesForAFileWithoutViewerAndReturnsForAPicture) {
  const QString folder = Folder(QStringLiteral("auto"));
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  ASSERT_TRUE(picture.save(folder + QStringLiteral("/picture.png")));
  MakeFile(folder + QStringLiteral("/notes.bin"), 10);
  // Set in the file beforehand, so the automatic pane is on from the window's first moment.
  Ini().WriteBool(QStringLiteral("ModeInfo"), QStringLiteral("AutoCont"), true);
  Window window = Open({folder + QStringLiteral("/notes.bin")});
  ASSERT_TRUE(Shows(window.get(), folder));
  ASSERT_TRUE(window->Command(QStringLiteral("mnAutoContents"))->isChecked());
  EXPECT_TRUE(window->ListFillsArea());
  window->NavigateTo(folder + QStringLiteral("/picture.png"));
  // Checked without waiting: both files are in the folder already listed, and the small picture is
  // decoded at once.
  EXPECT_FALSE(window->ListFillsArea());
  EXPECT_EQ(window->StatusText(5), QStringLiteral("X:  40 / Y:  30"));
  window->NavigateTo(folder + QStringLiteral("/notes.bin"));
  EXPECT_TRUE(window->ListFillsArea());
}

// The save dialog is answered by a responder with a path and a type, and the result is read back
// with QImage. The source is a JPEG of 128 by 128, so a correct size shows that the picture was
// really written.
TEST_F(WindowTest, SaveAsThroughTheFileMenuWritesTheShownPicture) {
  const QString picture = TestSupport::Fixture(QStringLiteral("jpeg/pil_hopper.jpg"));
  Window window = Open({picture});
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->FocusedFile() == picture; }));
  const QString target = Folder(QStringLiteral("saved")) + QStringLiteral("/hopper.png");
  SaveResponder saver;
  saver.fileName = target;
  saver.type = 5;
  // Replaces the fixture's responder for this one command and is taken out right after it, as
  // saver is a local object.
  Prompt::SetResponder(&saver);
  QAction* saveAs = window->Command(QStringLiteral("mnSaveAs"));
  ASSERT_TRUE(saveAs->isEnabled());
  saveAs->trigger();
  Prompt::SetResponder(&responder);
  const QImage written(target);
  EXPECT_EQ(written.size(), QSize(128, 128));
  EXPECT_TRUE(saver.warnings.isEmpty());
}
