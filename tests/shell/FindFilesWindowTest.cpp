/*
 * Drives the search window as a user would, with key strokes and mouse clicks, and compares its
 * result list, status line and buttons. A search goes on after the click returns, so the tests
 * wait for SearchFinished before they read results. The spy on that signal has to exist before the
 * search starts, or a quick finish could be missed.
 */
#include "platform/shell/FindFilesWindow.h"

#include "platform/Prompt.h"
#include "ShellTestFiles.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

namespace {
// Cuts off the root and the slash after it. The order is kept as given, so callers that need a
// fixed order sort the names themselves.
QStringList Relative(const QStringList& paths, const QString& root) {
  QStringList names;
  for (const QString& path : paths)
    names.append(path.mid(root.size() + 1));
  return names;
}
}  // namespace

TEST(FindFilesWindow, TypedCriteriaFindFilesThatOpenAndShowTheirFolder) {
  ShellTestFiles files;
  files.Write("2026/trip/IMG_0001.JPG", 10);
  files.Write("2026/trip/notes.txt", QByteArray("memo"));
  files.Write("2025/IMG_0002.png", 10);
  FindFilesWindow window(files.Path());
  window.show();
  QStringList opened;
  window.SetOpenHandler([&](const QString& path) { opened.append(path); });
  QSignalSpy finished(&window, &FindFilesWindow::SearchFinished);

  QTest::keyClicks(window.edtName, QStringLiteral("*.jpg;*.png"));
  QTest::mouseClick(window.btnSearch, Qt::LeftButton);
  ASSERT_TRUE(finished.wait(5000));
  QStringList found = Relative(window.ResultPaths(), files.Path());
  found.sort();
  EXPECT_EQ(found, (QStringList{"2025/IMG_0002.png", "2026/trip/IMG_0001.JPG"}));
  EXPECT_EQ(window.lblStatus->text(), QStringLiteral("2 個のファイルが見つかりました"));

  // Sorted by name; Enter on the first row opens it.
  window.lvResults->sortByColumn(0, Qt::AscendingOrder);
  window.lvResults->setFocus();
  window.lvResults->setCurrentIndex(window.lvResults->model()->index(0, 0));
  QTest::keyClick(window.lvResults, Qt::Key_Return);
  // Column 0 orders by file name, not by path: IMG_0001.JPG comes first although its folder 2026
  // sorts after 2025.
  EXPECT_EQ(opened, QStringList{files.Path("2026/trip/IMG_0001.JPG")});

  QSignalSpy shown(&window, &FindFilesWindow::ShowInFolder);
  // The action is looked up by its object name, so changing that name breaks this test. It works
  // on the current row, which is still the first one.
  auto* showFolder = window.findChild<QAction*>(QStringLiteral("ppShowInFolder"));
  ASSERT_NE(showFolder, nullptr);
  showFolder->trigger();
  ASSERT_EQ(shown.size(), 1);
  // The signal carries the path of the file, not of its folder, so the receiver also knows which
  // file was meant.
  EXPECT_EQ(shown.first().first().toString(), files.Path("2026/trip/IMG_0001.JPG"));

  // Enter in a field starts a new search: this time by contained text.
  window.edtName->clear();
  // The name pattern was cleared first because it would have excluded notes.txt. Upper case "MEMO"
  // has to find "memo", so case is ignored without the user choosing so.
  QTest::keyClicks(window.edtText, QStringLiteral("MEMO"));
  QTest::keyClick(window.edtText, Qt::Key_Return);
  ASSERT_TRUE(finished.wait(5000));
  EXPECT_EQ(Relative(window.ResultPaths(), files.Path()), QStringList{"2026/trip/notes.txt"});
}

TEST(FindFilesWindow, StopEndsASearchAndSaysSo) {
  ShellTestFiles files;
  // None of the files contains the text, so the search has to read through all 400 before it could
  // end by itself. That gives the click on Stop time to arrive.
  for (int i = 0; i < 400; ++i)
    files.Write(QStringLiteral("d%1/f.txt").arg(i), QByteArray(2000, 'x'));
  FindFilesWindow window(files.Path());
  window.show();
  QSignalSpy finished(&window, &FindFilesWindow::SearchFinished);
  QTest::keyClicks(window.edtText, QStringLiteral("never there"));
  QTest::mouseClick(window.btnSearch, Qt::LeftButton);
  EXPECT_TRUE(window.IsSearching());
  // Search stays disabled while a search is running, so a second one cannot be started by that
  // button.
  EXPECT_FALSE(window.btnSearch->isEnabled());
  QTest::mouseClick(window.btnStop, Qt::LeftButton);
  ASSERT_TRUE(finished.wait(5000));
  EXPECT_FALSE(window.IsSearching());
  EXPECT_TRUE(window.btnSearch->isEnabled());
  EXPECT_TRUE(window.lblStatus->text().contains(QStringLiteral("中止しました")))
      << window.lblStatus->text().toStdString();
}

TEST(FindFilesWindow, AFolderThatIsNotThereIsSaidInsteadOfSearched) {
  FindFilesWindow window(QStringLiteral("/no/such/folder"));
  window.show();
  QStringList warnings;
  // Records warnings and answers every question with no, since a real message box would wait for a
  // user. A local class cannot reach the variables of the test, so it is handed a pointer to the
  // list.
  struct Responder : PromptResponder {
    QStringList* warnings;
    void ShowWarning(const QString& text) override { warnings->append(text); }
    bool AskYesNo(const QString&) override { return false; }
    bool InputBox(const QString&, const QString&, QString&) override { return false; }
    bool FileDialog(FileDialogRequest&) override { return false; }
  } responder;
  responder.warnings = &warnings;
  // The responder lives on the stack, so it is taken out again right after the click and before
  // any check can leave the test.
  Prompt::SetResponder(&responder);
  QTest::mouseClick(window.btnSearch, Qt::LeftButton);
  Prompt::SetResponder(nullptr);
  EXPECT_FALSE(window.IsSearching());
  ASSERT_EQ(warnings.size(), 1);
  // Only the opening sentence is compared, so the text after it is free to vary.
  EXPECT_TRUE(warnings.first().startsWith(QStringLiteral("探す場所のフォルダが見つかりません。")));
}
