/*
 * Checks the launcher menu built from a user's folder and a built-in one. Load writes the
 * settings, starts the reading and waits for the Rebuilt signal; the tests then compare captions
 * and trigger items. Launches are caught by an interceptor and recorded, so no program starts. The
 * last test calls the folder scan directly to check its limit.
 */
#include "navigation/Kv_Popup.h"
#include "navigation/LmrThread.h"
#include "navigation/MenuItemEx.h"
#include "platform/Launch.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramPaths.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

void WriteFile(const QString& path, const QByteArray& bytes = {}) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Gives separators as "-" so that one list comparison covers both the grouping and the order.
QStringList Captions(const QMenu* menu) {
  QStringList captions;
  for (const QAction* item : menu->actions())
    captions.append(item->isSeparator() ? QStringLiteral("-") : item->text());
  return captions;
}

// Returns the first match or null. Captions must be spelled as the menu holds them, with "&" marks
// included.
QAction* Item(const QMenu* menu, const QString& caption) {
  for (QAction* item : menu->actions())
    if (item->text() == caption)
      return item;
  return nullptr;
}

class LanchMenuTest : public ::testing::Test {
protected:
  void SetUp() override {
    user = home.file(QStringLiteral("user"));
    builtIn = home.file(QStringLiteral("Lancher"));
    ASSERT_TRUE(QDir().mkpath(user + QStringLiteral("/z/y")));
    WriteFile(user + QStringLiteral("/b.exe"));
    WriteFile(user + QStringLiteral("/A.txt"));
    // In a menu text a single "&" marks a shortcut letter, so this name has to appear as "R&&D".
    WriteFile(user + QStringLiteral("/R&D.txt"));
    // Two ways back into the folder itself: a desktop link and a symbolic link.
    WriteFile(user + QStringLiteral("/self.desktop"),
              "[Desktop Entry]\nType=Link\nName=Self\nURL=file://" + user.toUtf8() + "\n");
    ASSERT_TRUE(QFile::link(user, user + QStringLiteral("/loop")));
    WriteFile(user + QStringLiteral("/z/c.desktop"), "[Desktop Entry]\nType=Application\nName=C\nExec=true\n");
    // The lambda keeps a pointer to this test object, so TearDown must take it out before the
    // object is gone.
    Launch::SetInterceptor([this](const LaunchRequest& request) {
      requests.push_back(request);
      return true;
    });
  }
  void TearDown() override { Launch::SetInterceptor(nullptr); }

  void Load(TLanchMenu& launcher, bool link) {
    ProfileFile ini(home.file(QStringLiteral("kivo.ini")));
    ini.WriteString(QStringLiteral("Lancher"), QStringLiteral("Folder"), user);
    ini.WriteBool(QStringLiteral("Lancher"), QStringLiteral("Link"), link);
    // The spy is connected before the loading starts, so the signal cannot be missed. Until it
    // arrives the button is disabled, which keeps a half-built menu from being opened.
    QSignalSpy rebuilt(&launcher, &TLanchMenu::Rebuilt);
    launcher.LoadFrom(ini);
    EXPECT_FALSE(launcher.Button->isEnabled());
    ASSERT_TRUE(rebuilt.wait(5000));
  }

  TestSupport::TempHome home;
  // builtIn is only a path here; SetUp does not create the folder. Tests that want the built-in
  // section make it themselves.
  QString user, builtIn;
  std::vector<LaunchRequest> requests;
  QMenu menu;
  // Initialised from menu, so it must stay declared after it.
  QAction* button = menu.menuAction();
};

TEST_F(LanchMenuTest, ListsFoldersThenFilesFollowsLinksAndStopsAtLoops) {
  QDir().mkpath(builtIn);
  WriteFile(builtIn + QStringLiteral("/tool.desktop"), "[Desktop Entry]\nType=Application\nName=T\nExec=true\n");
  TLanchMenu launcher(&menu, button);
  Load(launcher, true);
  EXPECT_TRUE(button->isEnabled());
  // With links followed, self leads to a folder and is listed among the folders. Case is ignored
  // in sorting, extensions are left off, and separators divide the user's items, the built-in ones
  // and the two commands.
  EXPECT_EQ(Captions(&menu),
            (QStringList{"loop", "self", "z", "A", "b", "R&&D", "-", "tool", "-", "フォルダを開く(&O)", "更新(&R)"}));
  // Both ways back into the folder end as plain items, not as sub-menus.
  EXPECT_EQ(Item(&menu, "loop")->menu(), nullptr);
  EXPECT_EQ(Item(&menu, "self")->menu(), nullptr);
  QMenu* z = Item(&menu, "z")->menu();
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(Captions(z), (QStringList{"y", "c"}));
  auto* c = qobject_cast<TMenuItemEx*>(Item(z, "c"));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Path, user + QStringLiteral("/z/c.desktop"));  // as found, before the link is followed
  EXPECT_EQ(MenuTag(c), -1);                                  // no icon before the menu shows

  // The empty folder opens; a file opens; "フォルダを開く" starts a window of ours there.
  Item(z, "y")->trigger();
  Item(&menu, "A")->trigger();
  Item(&menu, "フォルダを開く(&O)")->trigger();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].kind, LaunchRequest::Document);
  EXPECT_EQ(requests[0].target, user + QStringLiteral("/z/y"));
  EXPECT_EQ(requests[1].target, user + QStringLiteral("/A.txt"));
  EXPECT_EQ(requests[2].kind, LaunchRequest::Program);
  EXPECT_EQ(requests[2].target, ProgramPaths::ExecutablePath());
  EXPECT_EQ(requests[2].arguments, QStringList{user});

  // "更新" reads the folder again, still following links.
  WriteFile(user + QStringLiteral("/new.txt"));
  QSignalSpy rebuilt(&launcher, &TLanchMenu::Rebuilt);
  Item(&menu, "更新(&R)")->trigger();
  EXPECT_FALSE(button->isEnabled());
  ASSERT_TRUE(rebuilt.wait(5000));
  // The first seven captions are the six from before plus "new", sorted between b and R&&D.
  EXPECT_EQ(Captions(&menu).mid(0, 7), (QStringList{"loop", "self", "z", "A", "b", "new", "R&&D"}));
}

TEST_F(LanchMenuTest, WithoutLinksAShortcutIsAFile) {
  TLanchMenu launcher(&menu, button);
  Load(launcher, false);
  // self now sorts among the files, after R&&D, while the symbolic link loop still counts as a
  // folder. There is no built-in section because that folder does not exist.
  EXPECT_EQ(Captions(&menu),
            (QStringList{"loop", "z", "A", "b", "R&&D", "self", "-", "フォルダを開く(&O)", "更新(&R)"}));
}

TEST_F(LanchMenuTest, EmptyLeavesTheButtonDisabledAndTheBuiltInFolderAloneHasNoLeadingSeparator) {
  // Replaced before Load, which writes this path into the settings.
  user = home.file(QStringLiteral("empty"));
  ASSERT_TRUE(QDir().mkpath(user));
  TLanchMenu launcher(&menu, button);
  Load(launcher, true);
  // With nothing to list, even the two commands and their separator are left out.
  EXPECT_TRUE(menu.actions().isEmpty());
  EXPECT_FALSE(button->isEnabled());

  QDir().mkpath(builtIn + QStringLiteral("/Settings"));
  WriteFile(builtIn + QStringLiteral("/Settings/display.desktop"),
            "[Desktop Entry]\nType=Application\nName=D\nExec=true\n");
  // Loads the same launcher a second time, so the menu has to go from empty to filled and the
  // button has to come back.
  Load(launcher, true);
  EXPECT_EQ(Captions(&menu), (QStringList{"Settings", "-", "フォルダを開く(&O)", "更新(&R)"}));
  EXPECT_TRUE(button->isEnabled());
}

TEST(LmrThread, AHugeFolderIsCutOff) {
  QTemporaryDir dir;
  // 100 files more than the limit, so the scan has to stop early and return exactly kMaxEntries.
  for (int i = 0; i < TLmrThread::kMaxEntries + 100; ++i)
    WriteFile(dir.filePath(QString::number(i)));
  const TLanchTree tree = TLmrThread::Scan(dir.path(), false, QString());
  EXPECT_EQ(int(tree.user.size()), TLmrThread::kMaxEntries);
}

}  // namespace
