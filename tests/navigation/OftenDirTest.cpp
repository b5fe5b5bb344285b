/*
 * Folders are kept as actions of a shared QMenu, in front of whatever the menu already holds, and
 * a click on one is passed to a callback given at construction. The tests therefore read the menu
 * back as well as the folder list. Folder list and case-blind string list both save to a named ini
 * section and load it again, which the later tests follow through a temporary file.
 */
#include "navigation/KvStringList.h"
#include "navigation/MenuItemEx.h"
#include "navigation/OftenDir.h"
#include "platform/ProfileFile.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QTemporaryDir>

TEST(OftenDir, KeepsFoldersSortedWithoutCaseAndAheadOfTheRecentPart) {
  QMenu menu;
  QAction* separator = menu.addSeparator();
  QAction* recent = menu.addAction(QStringLiteral("/recent"));
  QStringList clicked;
  TOftenDir often(&menu, [&](QAction* item) { clicked.append(item->text()); });
  often.Add(QStringLiteral("/data/b"));
  often.Add(QStringLiteral("/DATA/A"));
  often.Add(QStringLiteral("/Data/B"));  // listed already, ignoring case
  EXPECT_EQ(often.Folders(), (QStringList{QStringLiteral("/DATA/A"), QStringLiteral("/data/b")}));
  const QList<QAction*> items = menu.actions();
  ASSERT_EQ(items.size(), 4);
  EXPECT_EQ(items[2], separator);
  EXPECT_EQ(items[3], recent);
  EXPECT_EQ(MenuTag(items[0]), 1);
  items[1]->trigger();
  EXPECT_EQ(clicked, QStringList{QStringLiteral("/data/b")});
  // Remove takes the menu action itself, here the one for "/DATA/A", not a path.
  often.Remove(items[0]);
  EXPECT_EQ(often.Folders(), QStringList{QStringLiteral("/data/b")});
}

TEST(OftenDir, StoresAndReloadsItsSection) {
  QTemporaryDir dir;
  const QString ini = dir.filePath(QStringLiteral("kivo.ini"));
  QMenu menu;
  TOftenDir often(&menu, nullptr);
  often.Add(QStringLiteral("/srv/z"));
  often.Add(QStringLiteral("/srv/a"));
  ASSERT_TRUE(often.Store(ini));
  EXPECT_EQ(ProfileFile(ini).ReadSection(QStringLiteral("OftenDir")),
            (QStringList{QStringLiteral("/srv/a"), QStringLiteral("/srv/z")}));

  // Written out of order on purpose: Reload has to sort "/m", "/b" itself, and the two /srv
  // folders must be gone, not merged.
  ProfileFile(ini).WriteList(QStringLiteral("OftenDir"), {QStringLiteral("/m"), QStringLiteral("/b")});
  often.Reload(ini);
  EXPECT_EQ(often.Folders(), (QStringList{QStringLiteral("/b"), QStringLiteral("/m")}));
}

TEST(KvStringList, ComparesWithoutCaseAndRoundTripsItsSection) {
  QTemporaryDir dir;
  const QString ini = dir.filePath(QStringLiteral("kivo.ini"));
  TKvStringList list(QStringLiteral("ThumbDisable"));
  list.append(QStringLiteral("/Photos/Old"));
  EXPECT_EQ(list.IndexOf(QStringLiteral("/photos/old")), 0);
  // The whole string has to match; a leading part of a stored path does not count.
  EXPECT_EQ(list.IndexOf(QStringLiteral("/photos")), -1);
  ASSERT_TRUE(list.Store(ini));
  TKvStringList again(QStringLiteral("ThumbDisable"));
  again.Reload(ini);
  EXPECT_EQ(again, list);
}
