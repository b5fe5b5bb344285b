#pragma once
// The shell context menu of the tree and the list: the program's own items
// (added with AddItem) first, then 開く, プログラムから開く, 切り取り, コピー,
// 貼り付け, ごみ箱に移動, 削除, 名前の変更 and プロパティ for the items it
// is shown for. OnShBeforPopup is raised before it opens so the owner can
// show, hide or fill its items.
// Threading: UI thread only.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class QAction;
class QMenu;
class QWidget;

class ShellContextMenu : public QObject {
  Q_OBJECT
public:
  // The shell commands, by the order they appear.
  enum Command { cmOpen, cmOpenWith, cmCut, cmCopy, cmPaste, cmTrash, cmDelete, cmRename,
                 cmProperties };

  explicit ShellContextMenu(QObject* parent = nullptr);
  ~ShellContextMenu() override;

  // The program's items, inserted at position 0 each time the menu opens.
  void AddItem(QAction* action);
  QList<QAction*> Items() const { return items_; }

  // The shell items the menu is (or was last) shown for.
  QStringList Paths() const { return paths_; }

  // Builds the menu for paths without showing it (tests look at it); the
  // caller owns the result.
  QMenu* BuildMenu(const QStringList& paths, QWidget* parent);
  // Shows it at globalPos; rename is what 名前の変更 does for the caller
  // (the list edits in place, the tree edits its node).
  void Popup(const QStringList& paths, const QPoint& globalPos, QWidget* parent,
             std::function<void(const QString&)> rename);

  // Runs a shell command on paths without the menu.
  void Run(Command command, const QStringList& paths, QWidget* parent,
           const std::function<void(const QString&)>& rename = {});

  static QString Caption(Command command);

Q_SIGNALS:
  void OnShBeforPopup(const QStringList& paths);

private:
  QList<QAction*> items_;
  QStringList paths_;
};
