#pragma once
// The launcher menu: the entries of the user's launcher folder and of
// "Lancher" in the program home as nested menus, then "フォルダを開く(&O)" and
// "更新(&R)". The folders are scanned by TLmrThread; the items are made here
// from its result. The menu-bar button stays disabled while a rebuild runs
// and while the menu is empty, so a half-built menu is never open.
// Entry items are TMenuItemEx with the entry's path (before any link is
// followed) and Tag -1 until their menu first shows, when they take the
// shell icon's index. UI thread only.

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

class ProfileFile;
class QAction;
class QMenu;
class TLmrThread;
struct TLanchEntry;
struct TLanchTree;

class TLanchMenu : public QObject {
  Q_OBJECT
public:
  enum : int { TagOpenFolder = 1, TagRebuild = 2 };

  // menu is the launcher's drop-down, button the menu-bar item showing it.
  TLanchMenu(QMenu* menu, QAction* button, QObject* parent = nullptr);
  ~TLanchMenu() override;

  void LoadFrom(const ProfileFile& ini);
  void Rebuild();
  void StopScan();
  bool Rebuilding() const;

  QMenu* Menu() const { return FMenu; }
  QAction* Button;
  QString Folder;
  bool Link = false;

Q_SIGNALS:
  // After each rebuild, once the items are in.
  void Rebuilt();

private:
  void Clear();
  void Build(const TLanchTree& tree);
  void AddEntries(QMenu* parent, const std::vector<TLanchEntry>& entries);
  void MenuClick(QAction* item);
  void ItemClick(QAction* item);
  // Icons are taken when a menu first shows, not for every entry of a large tree.
  void AddIcons(QMenu* menu);

  QMenu* FMenu;
  std::unique_ptr<TLmrThread> Thread;
};
