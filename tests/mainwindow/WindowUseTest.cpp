// The explorer window driven as a user drives it: keys, clicks and menu
// items on a shown window.

#include "mainwindow/StatusPanel.h"
#include "mainwindow/UKivo.h"
#include "WindowFixture.h"

#include "core/Useful_R.h"
#include "platform/Launch.h"
#include "platform/ProfileFile.h"
#include "platform/Prompt.h"
#include "platform/shell/ShellListView.h"
#include "platform/shell/ShellTreeView.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>

namespace {
// Answers the program's prompts in code, so no dialog holds up a test that nobody is watching.
// Warnings are collected and each yes/no question gets the value of yes, which starts as true.
class Responder : public PromptResponder {
public:
  void ShowWarning(const QString& text) override { warnings.append(text); }
  bool AskYesNo(const QString&) override { return yes; }
  // An empty input counts as Cancel: value is overwritten either way, but the result is false.
  // That is the default until a test sets input.
  bool InputBox(const QString&, const QString&, QString& value) override {
    value = input;
    return !input.isEmpty();
  }
  bool FileDialog(FileDialogRequest&) override { return false; }
  QStringList warnings;
  QString input;
  bool yes = true;
};

// A failed open ends only this helper, since ASSERT_TRUE returns from the function it stands in;
// the test itself goes on. The file is flushed and closed when the function returns, so its full
// size is on disk for the next step.
void MakeFile(const QString& path, int bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(bytes, 'x'));
}

// A click on the name of the row'th item.
void Click(QAbstractItemView* view, int row) {
  // visualRect gives viewport coordinates, which is why the click goes to the viewport and not to
  // the view. The row has to be scrolled into sight already.
  const QRect rect = view->visualRect(view->model()->index(row, 0));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

using Window = std::unique_ptr<TFKivo>;
}  // namespace

class WindowUseTest : public WindowFixture<Responder> {
protected:
  // A shown, active window on start.
  Window Open(const QString& start) {
    Window window(new TFKivo({start}));
    // The unique_ptr owns the window. If closing it deleted it as well, it would be destroyed
    // twice.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    window->activateWindow();
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_TRUE(Shows(window.get(), start));
    return window;
  }
  // Finds a panel by its object name, so 0 gives "StatusPanel0", the panel compared with
  // StatusText(0). The result is null when no child has that name, and callers use it unchecked.
  TStatusPanel* Panel(TFKivo* window, int i) {
    return window->StatusBar1->findChild<TStatusPanel*>(QStringLiteral("StatusPanel%1").arg(i));
  }
};

TEST_F(WindowUseTest, TheCaptionIsTheFoldersAndTheWindowTakesHalfAScreenWithPanelsThatShrinkButKeepTheCount) {
  const QString folder = Folder(QStringLiteral("a"));
  for (const char* name : {"x.txt", "y.txt", "a file whose name is far longer than its panel is wide.txt"})
    MakeFile(folder + QLatin1Char('/') + QLatin1String(name), 1500);
  Window window = Open(folder);
  EXPECT_EQ(window->windowTitle().toStdString(), "Kivo - a");
  EXPECT_EQ(Prompt::ApplicationTitle().toStdString(), "Kivo - a");
  EXPECT_EQ(window->size(), QSize(776, 536));
  // Narrower than the starting width of 776, so the panels have to give up room. The new size is
  // waited for because the window system may apply it later.
  window->resize(683, 536);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->width() == 683; }));

  QAbstractItemView* list = window->ShellListView1->CurrentView();
  list->setFocus();
  // Home focuses the first row, where the long name sorts. Select all then changes the selection
  // but not the focused item, which the check of StatusText(1) below depends on.
  QTest::keyClick(list, Qt::Key_Home);
  QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return window->StatusText(0).startsWith(QStringLiteral("3 個のオブジェクトを選択 (")); }));
  TStatusPanel* count = Panel(window.get(), 0);
  // The bar lays the panels out again once the new text has been set.
  EXPECT_TRUE(QTest::qWaitFor([&] {
    // Two conditions: the text is shown uncut, and the panel is at least as wide as the font needs
    // for it. The second catches a panel that reports the whole text but has no room for it.
    return count->ShownText() == count->text() &&
           count->width() >= count->fontMetrics().horizontalAdvance(count->text());
  })) << count->ShownText().toStdString()
      << " in " << count->width();

  // The focused long name is cut short where the panel ends.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->StatusText(1).startsWith(QStringLiteral("a file")); }));
  TStatusPanel* name = Panel(window.get(), 1);
  // U+2026 is the ellipsis that ends a shortened text.
  EXPECT_TRUE(name->ShownText().endsWith(QChar(0x2026))) << name->ShownText().toStdString();
  EXPECT_LE(window->StatusBar1->width(), 683);
}

TEST_F(WindowUseTest, HelpTopicsOpenTheGuideThatShipsWithTheProgram) {
  Window window = Open(Folder(QStringLiteral("a")));
  window->Command(QStringLiteral("mnHelpTopic"))->trigger();
  // Stops the test unless exactly one request was recorded, because the lines below index
  // launches[0].
  ASSERT_EQ(launches.size(), 1);
  EXPECT_EQ(launches[0].kind, LaunchRequest::Document);
  QFile guide(launches[0].target);
  // Opening the target proves that the path handed to the launcher leads to a real file, not just
  // to a plausible name.
  ASSERT_TRUE(guide.open(QIODevice::ReadOnly)) << launches[0].target.toStdString();
  const QString text = QString::fromUtf8(guide.readAll());
  EXPECT_TRUE(text.contains(QStringLiteral("<title>Kivo の使い方</title>")));
  EXPECT_TRUE(text.contains(QStringLiteral("アドレスバー")));
}

// The status bar, the sizes and the pane follow what the folder holds now,
// whoever changed it.
TEST_F(WindowUseTest, CountsSizesAndThePaneFollowChangesToTheFolder) {
  // Both files exist before the window opens, so the first count is 2. Their names also fix the
  // rows: doomed.txt is row 0, and grows.txt moves up to row 0 once it is gone.
  const QString folder = Folder(QStringLiteral("a"));
  MakeFile(folder + QStringLiteral("/doomed.txt"), 10);
  MakeFile(folder + QStringLiteral("/grows.txt"), 10);
  Window window = Open(folder);
  ShellListView* list = window->ShellListView1;
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->StatusText(0) == QStringLiteral("2 個のオブジェクト"); }));

  // Another program adds a file.
  MakeFile(folder + QStringLiteral("/new.txt"), 5);
  // Nothing asks the window to refresh; the new count has to come from its noticing the change on
  // disk.
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->StatusText(0) == QStringLiteral("3 個のオブジェクト"); }));

  // The focused file is deleted with Shift+Delete.
  QAbstractItemView* view = list->CurrentView();
  view->setFocus();
  Click(view, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->FocusedFile() == folder + QStringLiteral("/doomed.txt"); }));
  // Should a confirmation be asked for, the Responder answers yes. The file's disappearance is
  // waited for first, then the count and the focus, as each may follow at its own pace.
  QTest::keyClick(view, Qt::Key_Delete, Qt::ShiftModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(folder + QStringLiteral("/doomed.txt")); }));
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->StatusText(0) == QStringLiteral("2 個のオブジェクト"); }));
  // The neighbouring file must not inherit the focus, so the name panel goes blank until the next
  // click.
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->FocusedFile().isEmpty(); }));
  EXPECT_EQ(window->StatusText(1), QString());

  // The focused file grows.
  Click(view, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->StatusText(1) == QStringLiteral("grows.txt"); }));
  EXPECT_EQ(window->StatusText(2), QStringLiteral("10バイト"));
  {
    // The inner block closes the file, which flushes the added bytes before the wait begins.
    QFile file(folder + QStringLiteral("/grows.txt"));
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(QByteArray(2000, 'y'));
  }
  // 10 + 2000 = 2010 bytes, and 2010 / 1024 = 1.963, shown with two decimals as 1.96KB. The list
  // itself keeps the exact 2010.
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->StatusText(2) == QStringLiteral("1.96KB"); }))
      << window->StatusText(2).toStdString();
  EXPECT_EQ(list->ItemSize(list->FocusedIndex()), 2010);
}

TEST_F(WindowUseTest, BackspaceGoesUpAndTheMenuKeyOpensTheMenuAtTheFocusedItem) {
  const QString top = Folder(QStringLiteral("top"));
  const QString inner = Folder(QStringLiteral("top/inner"));
  MakeFile(inner + QStringLiteral("/x.txt"), 3);
  Window window = Open(inner);
  QAbstractItemView* view = window->ShellListView1->CurrentView();
  Click(view, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->FocusedFile().isEmpty(); }));

  // The menu opens where the focused item is, by either key.
  for (const auto& [key, mods] : {std::pair{Qt::Key_Menu, Qt::NoModifier}, {Qt::Key_F10, Qt::ShiftModifier}}) {
    QPoint at;
    // Queued before the key is sent, because at is checked right after keyClick without a wait.
    // That works when the menu runs its own event loop inside keyClick: the timer fires there,
    // notes the position and closes the popup so that the call can return.
    QTimer::singleShot(0, [&] {
      ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
      at = QApplication::activePopupWidget()->pos();
      QApplication::activePopupWidget()->close();
    });
    QTest::keyClick(view, key, mods);
    const QRect item = view->visualRect(view->model()->index(0, 0));
    const QRect onScreen(view->viewport()->mapToGlobal(item.topLeft()), item.size());
    // The two pixels on each side leave room for a menu placed on the very edge of the item.
    EXPECT_TRUE(onScreen.adjusted(-2, -2, 2, 2).contains(at)) << at.x() << "," << at.y();
  }

  // Backspace is tried once from each pane: the list goes from top/inner to top, then the tree
  // goes from top to root.
  QTest::keyClick(view, Qt::Key_Backspace);
  EXPECT_TRUE(Shows(window.get(), top));
  window->ShellTreeView1->setFocus();
  QTest::keyClick(window->ShellTreeView1, Qt::Key_Backspace);
  EXPECT_TRUE(Shows(window.get(), root));
}

TEST_F(WindowUseTest, ANameTheListCutsShortShowsWholeAsATooltip) {
  const QString folder = Folder(QStringLiteral("a"));
  const QString longName = QStringLiteral("a name much longer than the name column is wide, so the list cuts it.txt");
  MakeFile(folder + QLatin1Char('/') + longName, 3);
  MakeFile(folder + QStringLiteral("/b.txt"), 3);
  Window window = Open(folder);
  QAbstractItemView* view = window->ShellListView1->CurrentView();
  // Sends the tooltip event straight to the viewport, which avoids hovering and its delay. Local
  // and global positions must name the same point.
  const auto tipAt = [&](int row) {
    const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  // Row 1 is b.txt, which fits. It is asked first because a tip left over from the long name could
  // still be visible.
  EXPECT_EQ(tipAt(1), QString());
  EXPECT_EQ(tipAt(0), longName);
}

TEST_F(WindowUseTest, TheWindowStartsWithTheTreeFocusedOrTheListWhenTheTreeIsHidden) {
  const QString folder = Folder(QStringLiteral("a"));
  for (int mode : {1, 2}) {
    // Written before the window is created, since the mode decides where the focus goes at start.
    // Mode 1 expects the tree and mode 2 the list.
    ProfileFile(GetIniPath()).WriteInteger(QStringLiteral("Custom"), QStringLiteral("WindowMode"), mode);
    Window window = Open(folder);
    // The cast gives both branches a common type; the two view pointers do not convert to each
    // other.
    QWidget* expected =
        mode == 1 ? static_cast<QWidget*>(window->ShellTreeView1) : window->ShellListView1->CurrentView();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == expected; }))
        << mode << " "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
  }
}

TEST_F(WindowUseTest, TheFocusedItemStaysInSightWhenTheViewStyleChanges) {
  const QString folder = Folder(QStringLiteral("many"));
  // More items than the icon view lays out in one go.
  const int count = 2500;
  // Padding to four digits makes name order equal number order, f0000 to f2499, so the last row is
  // count - 1 = 2499.
  for (int i = 0; i < count; ++i)
    QFile(folder + QStringLiteral("/f%1.txt").arg(i, 4, 10, QLatin1Char('0'))).open(QIODevice::WriteOnly);
  Window window = Open(folder);
  ShellListView* list = window->ShellListView1;
  list->CurrentView()->setFocus();
  QTest::keyClick(list->CurrentView(), Qt::Key_End);
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->FocusedIndex() == count - 1; }));
  // Asks for the current view on every call, because changing the style may put another view in
  // its place.
  const auto inSight = [&] {
    QAbstractItemView* view = list->CurrentView();
    return view->viewport()->rect().intersects(view->visualRect(view->model()->index(count - 1, 0)));
  };
  // Going there and back tests the change in both directions with the same focused item.
  for (const char* style : {"mnStyle0", "mnStyle3", "mnStyle0"}) {
    window->Command(QString::fromLatin1(style))->trigger();
    EXPECT_TRUE(QTest::qWaitFor(inSight, 2000)) << style;
    EXPECT_EQ(QApplication::focusWidget(), list->CurrentView()) << style;
  }
}

// The real warning box comes up and is closed with its button, as a user
// closes it.
TEST_F(WindowUseTest, AFailedRenameLeavesTheFocusInTheList) {
  const QString folder = Folder(QStringLiteral("a"));
  MakeFile(folder + QStringLiteral("/a.txt"), 1);
  MakeFile(folder + QStringLiteral("/b.txt"), 1);
  Window window = Open(folder);
  // Without a responder the prompt shows its own message box, which the timer below has to close.
  Prompt::SetResponder(nullptr);
  QAbstractItemView* view = window->ShellListView1->CurrentView();
  Click(view, 0);
  QTest::keyClick(view, Qt::Key_F2);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->ShellListView1->IsEditing(); }));
  QString warning;
  // Polls for the box, since the Return key below may not come back until the box is closed. It
  // must therefore be running before the rename is confirmed.
  QTimer answer;
  answer.setInterval(20);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box)
      return;
    // Stopping first keeps a later tick from clicking again. The text is read before the click
    // because the box may not outlive it.
    answer.stop();
    warning = box->text();
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
  });
  answer.start();
  QWidget* editor = QApplication::focusWidget();
  // Selects the whole name, extension included, so the typed text replaces it whatever part was
  // selected at first. b.txt already exists, which makes the rename fail.
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(editor, QStringLiteral("b.txt"));
  QTest::keyClick(editor, Qt::Key_Return);
  // The text alone is not enough: it is stored before the button is clicked, so the box may still
  // be open then.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !warning.isEmpty() && !QApplication::activeModalWidget(); }));
  EXPECT_TRUE(warning.startsWith(QStringLiteral("「a.txt」の名前を「b.txt」に変更できません。")));
  // The window manager gives the window back its activation.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == view; }))
      << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
  EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/a.txt")));
}
