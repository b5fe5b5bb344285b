#pragma once
// The shell context menu of the tree and the list: the program's own items
// (added with AddItem) first, then 開く, プログラムから開く, 切り取り, コピー,
// 貼り付け, ごみ箱へ移動, 完全に削除, 名前の変更 and プロパティ for the items
// it is shown for. OnShBeforPopup is raised before it opens so the owner
// can show, hide or fill its items. Failures show one warning.
// Threading: UI thread only.

#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>

class QAction;
class QMenu;
class QWidget;

// What the control showing the menu does for some commands.
struct ShellMenuContext {
  QWidget* parent = nullptr;
  // The folder 貼り付け pastes into ("" disables it); a single selected
  // folder takes the place of this.
  QString pasteFolder;
  // 名前の変更: the list edits the name in place, the tree asks for it.
  std::function<void(const QString& path)> rename;
  // 開く on a folder: the control shows it itself.
  std::function<void(const QString& path)> openFolder;
};

class ShellContextMenu : public QObject {
  Q_OBJECT
public:
  enum Command {
    cmOpen,
    cmOpenWith,
    cmCut,
    cmCopy,
    cmPaste,
    cmTrash,
    cmDelete,
    cmRename,
    cmProperties,
    cmRestore,     // inside the trash
    cmEmptyTrash,  // inside the trash and on the trash itself
  };

  explicit ShellContextMenu(QObject* parent = nullptr);

  // The program's items, inserted at position 0 each time the menu opens.
  void AddItem(QAction* action);
  QList<QAction*> Items() const { return items_; }

  // The shell items the menu is (or was last) shown for.
  QStringList Paths() const { return paths_; }

  // Raises OnShBeforPopup and builds the menu for paths (paths or
  // monikers) without showing it; the caller owns the result.
  QMenu* BuildMenu(const QStringList& paths, const ShellMenuContext& context);
  // As BuildMenu, then shows it at globalPos.
  void Popup(const QStringList& paths, const QPoint& globalPos, const ShellMenuContext& context);
  // Runs one shell command on paths, as choosing it in the menu does
  // (プログラムから開く asks for the program).
  static void Run(Command command, const QStringList& paths, const ShellMenuContext& context);
  static bool IsEnabled(Command command, const QStringList& paths, const ShellMenuContext& context);

  static QString Caption(Command command);

Q_SIGNALS:
  void OnShBeforPopup(const QStringList& paths);

private:
  void AddOpenWith(QMenu* menu, const QStringList& paths, const ShellMenuContext& context);
  static void ChooseProgram(const QStringList& paths, QWidget* parent);
  static QString PasteTarget(const QStringList& paths, const ShellMenuContext& context);

  QList<QAction*> items_;
  QStringList paths_;
};
