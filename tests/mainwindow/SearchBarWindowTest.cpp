/*
 * Drives the search bar through the window's menu command and checks what it leaves in the
 * settings file. The command creates the bar inside the address bar and destroys it again, so the
 * chosen site has to survive in the settings. Searches are caught by a launch interceptor instead
 * of opening a browser.
 */
#include "mainwindow/UKivo.h"

#include "core/Useful_R.h"
#include "navigation/ISearch.h"
#include "platform/Launch.h"
#include "platform/ProfileFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

TEST(SearchBarWindow, TheMenuSwitchMakesTheBarInTheAddressBarAndRemovesItKeepingTheSite) {
  TestSupport::TempHome home;
  // Written before the window exists, since the command's visibility is checked right after
  // construction.
  ProfileFile(GetIniPath()).WriteBool(QStringLiteral("Menu.Visible"), QStringLiteral("ISearchBar"), true);
  QStringList opened;
  Launch::SetInterceptor([&](const LaunchRequest& request) {
    opened.append(request.target);
    return true;
  });
  {
    std::unique_ptr<TFKivo> window(new TFKivo({}));
    // The unique_ptr owns the window; deletion on close would free it a second time.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    QAction* toggle = window->Command("mnISearchBar");
    ASSERT_TRUE(toggle->isVisible());
    ASSERT_TRUE(toggle->isEnabled());
    EXPECT_EQ(window->ISearchBar(), nullptr);
    toggle->trigger();
    TISearchBar* bar = window->ISearchBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->parentWidget(), window->AddrBar1);
    // Picks the third site. Its index 2 is what the settings must hold once the bar has gone.
    bar->Menu->actions().at(2)->setChecked(true);
    QTest::keyClicks(bar->Edit, QStringLiteral("kivo"));
    QTest::keyClick(bar->Edit, Qt::Key_Return);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].startsWith(QStringLiteral("https://search.yahoo.co.jp/search?p=kivo")));
    toggle->trigger();
    EXPECT_EQ(window->ISearchBar(), nullptr);
    EXPECT_EQ(ProfileFile(GetIniPath()).ReadInteger(QStringLiteral("ISearch"), QStringLiteral("Index"), -1), 2);
    toggle->trigger();  // shown when the window closes: stored as shown
  }
  EXPECT_TRUE(ProfileFile(GetIniPath()).ReadBool(QStringLiteral("Custom"), QStringLiteral("ISearchBar"), false));
  // The interceptor refers to the local list of opened addresses, so it is taken out before that
  // list goes.
  Launch::SetInterceptor(nullptr);
}
