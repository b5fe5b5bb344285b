/*
 * Checks which role an argument list selects and what RunStartup then calls, without opening real
 * windows. ChooseRole is tested with a table. The RunStartup tests fill a StartupRunners with
 * lambdas that record what they receive and return a null main window, which still gives exit code
 * 0. The last test writes a window entry into the bus's runtime folder by hand, so that the start
 * meets a resident that cannot answer.
 */
#include "core/StartupRoles.h"

#include "core/KvInstance.h"
#include "platform/InstanceBus.h"
#include "platform/Prompt.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>

namespace {

struct RoleCase {
  QStringList arguments;
  StartupRole role;
};

TEST(StartupRoles, SwitchesNeedTheirExactSpellingAndArgumentCount) {
  // A switch with the wrong case or the wrong number of arguments is no error but a main start:
  // "/STATION" alone selects Station, while "/STATION" with "x" does not.
  const RoleCase cases[] = {
      {{}, StartupRole::Main},
      {{"/STATION"}, StartupRole::Station},
      {{"/station"}, StartupRole::Main},
      {{"/STATION", "x"}, StartupRole::Main},
      {{"/STARTUP"}, StartupRole::Startup},
      {{"/CR_CPLINK"}, StartupRole::CreateControlPanelLinks},
      {{"/CR_HTML"}, StartupRole::CreateHtmlTemplate},
      {{"/CR_ISEARCH"}, StartupRole::CreateSearchList},
      {{"/VIEWER", "/tmp/a.jpg"}, StartupRole::Viewer},
      {{"/VIEWER"}, StartupRole::Main},
      {{"/CATALOG", "/tmp"}, StartupRole::Catalog},
      {{"/SILENT"}, StartupRole::Main},
      {{"/CLOSE"}, StartupRole::Main},
      {{"/home/user"}, StartupRole::Main},
  };
  for (const RoleCase& c : cases)
    EXPECT_EQ(ChooseRole(c.arguments), c.role) << c.arguments.join(' ').toStdString();
}

// Qt appends an application display name to every window caption.
TEST(StartupRoles, CaptionsStayAsTheWindowsSetThemAndMessageBoxesCarryTheRolesTitle) {
  StartupRunners runners;
  QString viewerTitle;
  // The title is read while the role runs, because the next RunStartup sets another one.
  runners.roles[int(StartupRole::Viewer)] = [&](const QStringList&) { viewerTitle = Prompt::ApplicationTitle(); };
  runners.createMainWindow = [](const QStringList&, bool) -> QWidget* { return nullptr; };
  EXPECT_EQ(RunStartup({"/VIEWER", "/tmp/a.jpg"}, runners), 0);
  EXPECT_EQ(viewerTitle.toStdString(), "画像ビューワー");
  EXPECT_EQ(RunStartup({}, runners), 0);
  EXPECT_EQ(Prompt::ApplicationTitle().toStdString(), "Kivo");
  // Qt returns the application name here as long as no display name is set, so equality shows that
  // none was set.
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
}

TEST(StartupRoles, ARoleWithoutItsRunnerFallsThroughToTheMainStart) {
  StartupRunners runners;
  QStringList seen;
  bool mainStarted = false;
  runners.roles[int(StartupRole::Catalog)] = [&](const QStringList& arguments) { seen = arguments; };
  runners.createMainWindow = [&](const QStringList&, bool) -> QWidget* {
    mainStarted = true;
    return nullptr;
  };
  EXPECT_EQ(RunStartup({"/CATALOG", "/tmp/"}, runners), 0);
  EXPECT_EQ(seen, (QStringList{"/CATALOG", "/tmp"}));  // argument 2 normalised
  EXPECT_FALSE(mainStarted);
  // Station is chosen but its slot in roles is empty, so createMainWindow is called.
  EXPECT_EQ(RunStartup({"/STATION"}, runners), 0);
  EXPECT_TRUE(mainStarted);
}

}  // namespace

// A hidden window whose process lives on but no longer answers (its socket
// lost): every later start used to show nothing.
TEST(StartupRoles, AResidentWindowThatNoLongerAnswersIsForgottenAndTheStartShowsItsOwn) {
  const QString entry = InstanceBus::RuntimeFolder() + "/stale-1.win";
  {
    // The inner block closes the file, so its text is on disk before the search reads it.
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("TFKivo\n0\n1\n1\n");  // process 1 is always alive
  }
  // The id is the file name without ".win". The entry passes for a hidden window although nothing
  // listens under that id.
  ASSERT_EQ(FindHiddenInstance().id, "stale-1");
  StartupRunners runners;
  bool shown = false;
  runners.createMainWindow = [&](const QStringList&, bool show) -> QWidget* {
    shown = show;
    return nullptr;
  };
  EXPECT_EQ(RunStartup({}, runners), 0);
  // With no resident left to hand over to, the start has to ask for a shown window.
  EXPECT_TRUE(shown);
  EXPECT_FALSE(QFile::exists(entry));
  EXPECT_TRUE(FindHiddenInstance().isNull());
}
