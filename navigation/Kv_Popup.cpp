/*
 * Shows the launcher's scan result as nested menus and runs the chosen entry. Rebuild empties the
 * menu and starts the scan; the thread's Scanned signal leads to Build, which makes the items,
 * sets the button and emits Rebuilt. Icons come later, when a menu is about to show.
 */
#include "navigation/Kv_Popup.h"

#include "core/Useful_R.h"
#include "navigation/LmrThread.h"
#include "navigation/MenuItemEx.h"
#include "platform/FileName.h"
#include "platform/Launch.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramPaths.h"
#include "platform/ShellIcons.h"

#include <QMenu>

namespace {
// The menu adds no accelerators of its own: an "&" in a name is shown as it is.
QString MenuCaption(const QString& caption) {
  QString text = caption;
  return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}
}  // namespace

TLanchMenu::TLanchMenu(QMenu* menu, QAction* button, QObject* parent)
    : QObject(parent), Button(button), FMenu(menu), Thread(std::make_unique<TLmrThread>()) {
  FMenu->setTitle(QStringLiteral("ランチャー(&L)"));
  Button->setEnabled(false);
  connect(FMenu, &QMenu::aboutToShow, this, [this] { AddIcons(FMenu); });
  connect(Thread.get(), &TLmrThread::Scanned, this, [this](std::shared_ptr<TLanchTree> tree) { Build(*tree); });
}

TLanchMenu::~TLanchMenu() {
  // The scan is given up first, so that no result is built into a menu being taken down.
  StopScan();
  Clear();
}

void TLanchMenu::LoadFrom(const ProfileFile& ini) {
  Folder = ini.ReadString(QStringLiteral("Lancher"), QStringLiteral("Folder"), QString());
  Link = ini.ReadBool(QStringLiteral("Lancher"), QStringLiteral("Link"), false);
  Rebuild();
}

void TLanchMenu::Rebuild() {
  // Stopping comes before the new start, so that a result for the old Folder or Link does not fill
  // the menu.
  StopScan();
  Button->setEnabled(false);
  Clear();
  Thread->StartScan(Folder, Link, GetExeDir() + QStringLiteral("Lancher"));
}

void TLanchMenu::StopScan() { Thread->Abandon(); }

bool TLanchMenu::Rebuilding() const { return Thread->IsRunning(); }

void TLanchMenu::Clear() {
  // Sub-menus own their items, so deleting the top level clears the tree.
  // Later, not now: "更新(&R)" clears the menu from its own triggered signal.
  for (QAction* item : FMenu->actions()) {
    // Taken out at once, because deleteLater leaves the item in place until the event loop runs:
    // Build would add behind the old items, and isEmpty would be false.
    FMenu->removeAction(item);
    // An action does not own the menu set on it, so the sub-menu is deleted separately.
    if (QMenu* sub = item->menu())
      sub->deleteLater();
    item->deleteLater();
  }
}

void TLanchMenu::Build(const TLanchTree& tree) {
  Clear();
  AddEntries(FMenu, tree.user);
  if (!tree.builtIn.empty()) {
    // The separator stands only between two groups; with no user entries the built-in ones come
    // first without it.
    if (!FMenu->isEmpty())
      FMenu->addSeparator();
    AddEntries(FMenu, tree.builtIn);
  }
  // The two commands are added only below entries. With nothing found the menu stays empty, and
  // the button stays disabled.
  if (!FMenu->isEmpty()) {
    FMenu->addSeparator();
    for (const auto& [tag, caption] :
         {std::pair{int(TagOpenFolder), "フォルダを開く(&O)"}, {int(TagRebuild), "更新(&R)"}}) {
      QAction* item = FMenu->addAction(QString::fromUtf8(caption));
      SetMenuTag(item, tag);
      ConnectCommand(item, this, &TLanchMenu::MenuClick);
    }
  }
  Button->setEnabled(!FMenu->isEmpty());
  Q_EMIT Rebuilt();
}

void TLanchMenu::AddEntries(QMenu* parent, const std::vector<TLanchEntry>& entries) {
  for (const TLanchEntry& entry : entries) {
    auto* item = new TMenuItemEx(MenuCaption(entry.caption), parent);
    item->Path = entry.path;
    SetMenuTag(item, -1);
    // A folder without listed children becomes a plain item, and a click runs its path like that
    // of a file.
    if (entry.children.empty()) {
      ConnectCommand(item, this, &TLanchMenu::ItemClick);
    } else {
      auto* sub = new QMenu(parent);
      // The item's text already has its "&" doubled and must not go through MenuCaption again.
      sub->setTitle(item->text());
      item->setMenu(sub);
      connect(sub, &QMenu::aboutToShow, this, [this, sub] { AddIcons(sub); });
      AddEntries(sub, entry.children);
    }
    parent->addAction(item);
  }
}

void TLanchMenu::AddIcons(QMenu* menu) {
  for (QAction* action : menu->actions()) {
    auto* item = qobject_cast<TMenuItemEx*>(action);
    // The fixed commands and separators are no TMenuItemEx and fail the cast. A tag other than -1
    // means the icon was taken at an earlier show.
    if (!item || item->Path.isEmpty() || MenuTag(item) != -1)
      continue;
    const int index = GetShellIconIndex(item->Path, false, false);
    SetMenuTag(item, index);
    item->setIcon(ShellIcons::Instance().Icon(index));
  }
}

void TLanchMenu::MenuClick(QAction* item) {
  switch (MenuTag(item)) {
    case TagOpenFolder:
      // Checked at the click, since the folder may have gone after the scan.
      if (FileName::IsFolder(Folder))
        Launch::StartProgram(ProgramPaths::ExecutablePath(), {Folder});
      break;
    case TagRebuild: Rebuild(); break;
    default: break;
  }
}

void TLanchMenu::ItemClick(QAction* item) {
  if (auto* entry = qobject_cast<TMenuItemEx*>(item))
    ShellRun(entry->Path, QString());
}
