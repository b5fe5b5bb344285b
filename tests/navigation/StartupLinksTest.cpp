/*
 * Desktop entries are written and then read back to check what they would run: one startup entry
 * for the program itself, and a folder of links to the desktop's settings applications. Command
 * lines are compared after being split into arguments, which shows that quoting survives the trip.
 * All of it happens in a temporary home, and the second test also redirects the search for
 * applications through environment variables.
 */
#include "navigation/StartupLinks.h"

#include "platform/Launch.h"
#include "platform/ProgramPaths.h"
#include "platform/ShellLink.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// A failed ASSERT leaves just this helper, not the calling test. The file is closed on return, so
// code that follows can read it.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}
}  // namespace

TEST(StartupLinks, TheStartupEntryStartsTheStationFromTheProgramFolder) {
  TestSupport::TempHome home;
  ASSERT_TRUE(TStartupLinks::WriteStartupEntry());
  const auto link = ShellLink::Read(TStartupLinks::StartupEntryPath());
  ASSERT_TRUE(link.has_value());
  EXPECT_EQ(link->kind, ShellLinkInfo::DesktopApplication);
  const QString program = ProgramPaths::ExecutablePath();
  EXPECT_EQ(Launch::DesktopExecArguments(link->exec, {}), (QStringList{program, QStringLiteral("/STATION")}));
  EXPECT_EQ(link->workingDir, QFileInfo(program).absolutePath());

  // A plain path stays as it is, a blank calls for double quotes, and $ and backquote get a
  // backslash inside them.
  const struct {
    const char* argument;
    const char* quoted;
  } cases[] = {{"/opt/kivo/bin/kivo", "/opt/kivo/bin/kivo"},
               {"/home/a b/kivo", "\"/home/a b/kivo\""},
               {"/x/$HOME`id`", "\"/x/\\$HOME\\`id\\`\""}};
  // Whatever the program's path holds, the entry runs that very file.
  for (const auto& c : cases) {
    const QString quoted = TStartupLinks::ExecArgument(QString::fromUtf8(c.argument));
    EXPECT_EQ(quoted, QString::fromUtf8(c.quoted));
    // The split must give back exactly two arguments, so $HOME and `id` come through as literal
    // text and a blank does not divide the path.
    EXPECT_EQ(Launch::DesktopExecArguments(quoted + QStringLiteral(" /STATION"), {}),
              (QStringList{QString::fromUtf8(c.argument), QStringLiteral("/STATION")}));
  }
}

TEST(StartupLinks, ControlPanelLinksTwiceLeaveOneSetOfTheSettingsApplications) {
  TestSupport::TempHome home;
  const QString data = home.file(QStringLiteral("share"));
  QDir().mkpath(data + QStringLiteral("/applications"));
  // Of the four entries, only display and sound qualify: editor lacks the Settings category, and
  // hidden has NoDisplay set.
  WriteFile(data + QStringLiteral("/applications/display.desktop"),
            "[Desktop Entry]\nType=Application\nName=Display\nName[ja]=ディスプレイ\nExec=true "
            "--display\nCategories=GTK;Settings;\n");
  WriteFile(data + QStringLiteral("/applications/sound.desktop"),
            "[Desktop Entry]\nType=Application\nName=Sound\nExec=true\nCategories=Settings;\n");
  WriteFile(data + QStringLiteral("/applications/editor.desktop"),
            "[Desktop Entry]\nType=Application\nName=Editor\nExec=true\nCategories=Utility;\n");
  WriteFile(data + QStringLiteral("/applications/hidden.desktop"),
            "[Desktop Entry]\nType=Application\nName=Hidden\nExec=true\nNoDisplay=true\nCategories=Settings;\n");
  // Saved here and put back before the first ASSERT of this test that could end it early, so later
  // tests do not look in this folder.
  const QByteArray dataHome = qgetenv("XDG_DATA_HOME"), dataDirs = qgetenv("XDG_DATA_DIRS");
  qputenv("XDG_DATA_HOME", data.toUtf8());
  qputenv("XDG_DATA_DIRS", data.toUtf8());
  const QString folder = TStartupLinks::ControlPanelFolder();
  QDir().mkpath(folder);
  // A leftover from an earlier run, which must be gone from the listing below.
  WriteFile(folder + QStringLiteral("stale.desktop"), "[Desktop Entry]\n");
  EXPECT_EQ(TStartupLinks::CreateControlPanelLinks(), 2);
  EXPECT_EQ(TStartupLinks::CreateControlPanelLinks(), 2);
  qputenv("XDG_DATA_HOME", dataHome);
  qputenv("XDG_DATA_DIRS", dataDirs);
  // The links are named after the applications, not their files, and the Japanese name wins where
  // there is one. The second run has replaced the first set, adding no duplicates.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
            (QStringList{QStringLiteral("Sound.desktop"), QStringLiteral("ディスプレイ.desktop")}));
  const auto display = ShellLink::Read(folder + QStringLiteral("ディスプレイ.desktop"));
  ASSERT_TRUE(display.has_value());
  EXPECT_EQ(display->exec, QStringLiteral("true --display"));
}
