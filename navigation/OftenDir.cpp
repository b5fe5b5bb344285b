/*
 * Keeps a sorted block of folder items at the top of a shared menu. The menu itself is the store:
 * Folders reads the paths back from the captions, and saving writes that list. Tag 1 separates
 * these items from the rest of the menu.
 */
#include "navigation/OftenDir.h"

#include "navigation/MenuItemEx.h"
#include "platform/ProfileFile.h"

#include <QMenu>

namespace {
const QString kSection = QStringLiteral("OftenDir");
}

TOftenDir::TOftenDir(QMenu* menu, ItemClick onItemClick) : MenuItem(menu), OnItemClick(std::move(onItemClick)) {}

int TOftenDir::AnsiCompareText(const QString& a, const QString& b) {
  const int byLocale = QString::localeAwareCompare(a.toLower(), b.toLower());
  // Texts the locale ranks as equal are still put in a fixed order unless they differ only in
  // case.
  return byLocale != 0 ? byLocale : a.compare(b, Qt::CaseInsensitive);
}

void TOftenDir::Add(const QString& path) {
  const QList<QAction*> items = MenuItem->actions();
  QAction* before = nullptr;
  for (QAction* item : items) {
    if (MenuTag(item) == 1 && item->text().compare(path, Qt::CaseInsensitive) == 0)
      return;
    // The block ends at the first item with another tag. With "/a", "/c" and a separator, "/b"
    // goes before "/c" and "/d" before the separator.
    if (MenuTag(item) != 1 || AnsiCompareText(path, item->text()) < 0) {
      before = item;
      break;
    }
  }
  auto* action = new QAction(path, MenuItem);
  SetMenuTag(action, 1);
  // The handler keeps this, so the object must stay in place for as long as its items can be
  // clicked.
  QObject::connect(action, &QAction::triggered, MenuItem, [this, action] {
    if (OnItemClick)
      OnItemClick(action);
  });
  // With before still null the item is appended to the menu.
  MenuItem->insertAction(before, action);
}

void TOftenDir::Remove(QAction* item) {
  if (!item || MenuTag(item) != 1)
    return;
  MenuItem->removeAction(item);
  // Deleted later, so that Remove can be called from the item's own signal.
  item->deleteLater();
}

void TOftenDir::Clear() {
  for (QAction* item : MenuItem->actions())
    if (MenuTag(item) == 1) {
      MenuItem->removeAction(item);
      delete item;
    }
}

QStringList TOftenDir::Folders() const {
  QStringList folders;
  for (const QAction* item : MenuItem->actions())
    if (MenuTag(item) == 1)
      folders.append(item->text());
  return folders;
}

void TOftenDir::LoadFrom(const ProfileFile& ini) {
  Clear();
  // Add sorts and drops repeats, so the order of the stored names does not matter.
  for (const QString& folder : ini.ReadSection(kSection))
    Add(folder);
}

void TOftenDir::SaveTo(ProfileFile& ini) const { ini.WriteList(kSection, Folders()); }

void TOftenDir::Reload(const QString& iniPath) {
  ProfileFile ini(iniPath);
  ini.Flush();
  LoadFrom(ini);
}

bool TOftenDir::Store(const QString& iniPath) const {
  ProfileFile ini(iniPath);
  return ini.WriteList(kSection, Folders());
}
