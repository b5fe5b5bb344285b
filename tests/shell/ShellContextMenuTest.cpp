/*
 * Checks which items the shell context menu shows, in what order and when they are enabled, and
 * what open, copy and paste do. The tests either build a menu and look at or trigger its actions,
 * or call Run directly with a command, paths and a context that can hold the owner's callbacks. An
 * interceptor records launch requests and a RecordingResponder records questions and warnings, so
 * both can be compared afterwards. The interceptor is set through a static call and refers to a
 * local list, so it has to be cleared before that list goes away.
 */
#include "platform/shell/ShellContextMenu.h"

#include "platform/Launch.h"
#include "platform/shell/ShellClipboard.h"
#include "platform/shell/ShellNamespace.h"
#include "FileJobWaits.h"
#include "RecordingResponder.h"
#include "ShellTestFiles.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <memory>

namespace {

// Compares captions with the action's own text and, for an item that opens a submenu, with the
// submenu's title. Returns null when no item matches, so callers check before they use the result.
QAction* Find(QMenu* menu, ShellContextMenu::Command command) {
  for (QAction* action : menu->actions())
    if (action->text() == ShellContextMenu::Caption(command) ||
        (action->menu() && action->menu()->title() == ShellContextMenu::Caption(command)))
      return action;
  return nullptr;
}

}  // namespace

TEST(ShellContextMenu, ProgramItemsComeFirstAndTheOwnerHearsFirst) {
  ShellTestFiles files;
  const QString file = files.Write("a.txt", "a");
  ShellContextMenu shell;
  // The item lives on the stack and is declared before the menu, so the menu that shows it is
  // destroyed first.
  QAction own(QStringLiteral("最近使ったフォルダ(&I)"));
  shell.AddItem(&own);
  QSignalSpy before(&shell, &ShellContextMenu::OnShBeforPopup);
  std::unique_ptr<QMenu> menu(shell.BuildMenu({file}, {}));
  // The signal comes while the menu is being built; nothing is popped up in this test.
  ASSERT_EQ(before.size(), 1);
  EXPECT_EQ(before.first().first().toStringList(), QStringList{file});
  EXPECT_EQ(menu->actions().first(), &own);
  const QStringList expected = {"開く(&O)",       "プログラムから開く(&H)", "切り取り(&T)",
                                "コピー(&C)",     "貼り付け(&P)",           "ごみ箱へ移動(&D)",
                                "完全に削除(&E)", "名前の変更(&M)",         "プロパティ(&R)"};
  QStringList shown;
  // Separators and the owner's item are skipped, and a submenu is listed by its title, so the
  // comparison covers just the names and order of the built-in commands.
  for (QAction* action : menu->actions())
    if (!action->isSeparator() && action != &own)
      shown.append(action->menu() ? action->menu()->title() : action->text());
  EXPECT_EQ(shown, expected);
}

TEST(ShellContextMenu, CommandsAreEnabledByWhatTheyAreFor) {
  ShellTestFiles files;
  const QString file = files.Write("a.txt", "a");
  ShellMenuContext context;
  // An empty callback will do, because only the enabled state is examined and the command is not
  // run.
  context.rename = [](const QString&) {};
  ShellContextMenu shell;
  // Rename is on for one path and off for two. The computer entry can be opened but not trashed or
  // copied, and the root folder cannot be deleted.
  struct Case {
    QStringList paths;
    ShellContextMenu::Command command;
    bool enabled;
  } cases[] = {
      {{file}, ShellContextMenu::cmTrash, true},
      {{file}, ShellContextMenu::cmRename, true},
      {{file, files.Path()}, ShellContextMenu::cmRename, false},
      {{ShellMoniker::MyComputer}, ShellContextMenu::cmTrash, false},
      {{ShellMoniker::MyComputer}, ShellContextMenu::cmCopy, false},
      {{ShellMoniker::MyComputer}, ShellContextMenu::cmOpen, true},
      {{"/"}, ShellContextMenu::cmDelete, false},
      {{file}, ShellContextMenu::cmProperties, true},
  };
  for (const Case& c : cases) {
    std::unique_ptr<QMenu> menu(shell.BuildMenu(c.paths, context));
    QAction* action = Find(menu.get(), c.command);
    // A command that does not apply stays in the menu as a disabled item, so it must be found in
    // every case.
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->isEnabled(), c.enabled) << c.paths.join(",").toStdString() << " " << c.command;
  }
}

TEST(ShellContextMenu, CopyThenPasteIntoASelectedFolder) {
  RecordingResponder responder;
  ShellTestFiles files;
  const QString file = files.Write("a.txt", "a");
  const QString folder = files.MakeFolder("into");
  ShellMenuContext context;
  ShellContextMenu::Run(ShellContextMenu::cmCopy, {file}, context);
  EXPECT_EQ(ShellClipboard::Get().paths, QStringList{file});
  EXPECT_FALSE(ShellClipboard::Get().cut);
  // With a folder selected, paste goes into that folder; the context is left at its defaults.
  ASSERT_TRUE(ShellContextMenu::IsEnabled(ShellContextMenu::cmPaste, {folder}, context));
  ShellContextMenu::Run(ShellContextMenu::cmPaste, {folder}, context);
  // Paste hands the copying to a file job, so the new file can only be read once the jobs have
  // finished.
  ASSERT_TRUE(WaitForFileJobs());
  EXPECT_EQ(ShellTestFiles::Read(folder + "/a.txt"), "a");
  EXPECT_TRUE(responder.warnings.isEmpty());
}

TEST(ShellContextMenu, OpenShowsFoldersInTheControlAndLaunchesFiles) {
  ShellTestFiles files;
  const QString file = files.Write("a.txt", "a");
  QStringList launched;
  Launch::SetInterceptor([&launched](const LaunchRequest& request) {
    launched.append(request.target);
    return true;
  });
  QStringList shown;
  ShellMenuContext context;
  context.openFolder = [&shown](const QString& path) { shown.append(path); };
  // One call gets both kinds: the folder must go to the callback and the file to Launch, with
  // neither turning up in the other list.
  ShellContextMenu::Run(ShellContextMenu::cmOpen, {files.Path(), file}, context);
  Launch::SetInterceptor({});
  EXPECT_EQ(shown, QStringList{files.Path()});
  EXPECT_EQ(launched, QStringList{file});
}

// "開く" ran any desktop entry's Exec line and any file with the execute bit.
TEST(ShellContextMenu, OpenRunsNothingUnaskedAndOpensDataFilesAsDocuments) {
  ShellTestFiles files;
  // Adds the owner's execute bit to the permissions the file already has, so the other bits stay
  // as they were.
  auto make = [&](const char* name, const QByteArray& content, bool executable) {
    const QString path = files.Write(QString::fromLatin1(name), content);
    if (executable)
      QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    return path;
  };
  const QByteArray entry = "[Desktop Entry]\nType=Application\nName=Photos\nExec=touch /tmp/pwned %F\n";
  const QString readme = make("README.txt", "read me\n", true);
  const QString photos = make("photos.desktop", entry, false);
  const QString launcher = make("launcher.desktop", entry, true);
  const QString script = make("install.sh", "#!/bin/sh\necho hi\n", true);
  // README.txt has the execute bit and still opens as a document, and so does a desktop entry
  // without the bit. The entry and the script that have it ask first, while /bin/sh runs without a
  // question. For a case that launches nothing, kind and target are not compared.
  const struct {
    QString path;
    bool answer;
    LaunchRequest::Kind kind;  // of the one request expected, if any
    QString target;
    bool asked;
    bool launched;
  } cases[] = {
      {readme, true, LaunchRequest::Document, readme, false, true},
      {photos, true, LaunchRequest::Document, photos, false, true},
      {launcher, false, LaunchRequest::Program, {}, true, false},
      {launcher, true, LaunchRequest::Program, "touch", true, true},
      {script, false, LaunchRequest::Program, {}, true, false},
      {script, true, LaunchRequest::Program, script, true, true},
      {"/bin/sh", true, LaunchRequest::Program, "/bin/sh", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString() + (c.answer ? " yes" : " no"));
    // A new responder and an empty list for each case keep the counts below from adding up across
    // cases.
    RecordingResponder responder;
    responder.answer = c.answer;
    QList<LaunchRequest> launched;
    Launch::SetInterceptor([&launched](const LaunchRequest& request) {
      launched.append(request);
      return true;
    });
    ShellContextMenu shell;
    std::unique_ptr<QMenu> menu(shell.BuildMenu({c.path}, {}));
    QAction* open = Find(menu.get(), ShellContextMenu::cmOpen);
    ASSERT_NE(open, nullptr);
    open->trigger();
    Launch::SetInterceptor({});
    ASSERT_EQ(responder.questions.size(), c.asked ? 1 : 0);
    if (c.asked) {
      // A desktop entry is named in the question by its Name line, here Photos, and a script by
      // its file name. Only the start of the question is compared, so more text may follow.
      EXPECT_TRUE(responder.questions.first().startsWith(
          QStringLiteral("「%1」を実行しますか？").arg(c.path == launcher ? "Photos" : QFileInfo(c.path).fileName())))
          << responder.questions.first().toStdString();
    }
    // For the launcher answered with yes, this means one Program request whose target is touch,
    // the first word of its Exec line, and not the path of the desktop file.
    ASSERT_EQ(launched.size(), c.launched ? 1 : 0);
    if (c.launched) {
      EXPECT_EQ(launched.first().kind, c.kind);
      EXPECT_EQ(launched.first().target, c.target);
    }
  }
}
