#include "core/StartupRoles.h"

#include <gtest/gtest.h>

namespace {

struct RoleCase {
  QStringList arguments;
  StartupRole role;
};

TEST(StartupRoles, SwitchesNeedTheirExactSpellingAndArgumentCount) {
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
  EXPECT_EQ(RunStartup({"/STATION"}, runners), 0);
  EXPECT_TRUE(mainStarted);
}

}  // namespace
