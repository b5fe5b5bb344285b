#pragma once
// The folder tree of the shell namespace: Desktop at the top with Home,
// My Computer, Network and Trash before its own folders; children are read
// on a worker when a node is first expanded (its arrow shows until they are
// known). The coupled list follows the selection:
// at once for a mouse choice, after the quiet times of ShellTimings for
// keyboard moves. Nodes follow folders that other programs create, rename
// or remove.
// Threading: UI thread only.

#include "platform/Job.h"
#include "platform/shell/ShellContextMenu.h"
#include "platform/shell/ShellNamespace.h"

#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

class FolderWatcher;
class ShellListView;

class ShellTreeView : public QTreeWidget {
  Q_OBJECT
public:
  explicit ShellTreeView(QWidget* parent = nullptr);
  ~ShellTreeView() override;

  // Selects the node of a path or a moniker ("::{...}", optionally followed
  // by a sub-path), expanding the nodes above it. False when it names
  // nothing reachable; the selection then stays.
  bool NavigateTo(const QString& pathOrMoniker);
  // Reads every expanded node again, keeping the selection where it still exists.
  void Refresh();
  void CollapseAll();  // everything but the first node
  void ExpandSelected();

  QTreeWidgetItem* Selected() const;
  QTreeWidgetItem* FirstNode() const;      // the desktop
  void SelectNode(QTreeWidgetItem* node);  // the list follows at once

  // Per node.
  static int NodeLevel(const QTreeWidgetItem* node);  // desktop 0
  static QTreeWidgetItem* NodeParent(const QTreeWidgetItem* node);
  static QString NodePath(const QTreeWidgetItem* node);     // file-system path, "" for virtual
  static QString NodeMoniker(const QTreeWidgetItem* node);  // "::{...}" of a virtual node, else ""
  static ShellNamespace::Kind NodeKind(const QTreeWidgetItem* node);
  // What the list is given for the node: its path, else its moniker.
  static QString NodeLocation(const QTreeWidgetItem* node);

  void SetListView(ShellListView* list);
  ShellListView* ListView() const;
  void SetPopupMenu(ShellContextMenu* menu);
  ShellContextMenu* PopupMenu() const { return popup_; }

  // Sub-folders of some node are still being read.
  bool IsReading() const;

  // The delay the pending list-follow waits for; 0 when none is pending.
  int PendingFollowInterval() const;
  // The folder node a drop would go into now; none outside a drag.
  QTreeWidgetItem* DropTarget() const { return itemFromIndex(dropTarget_); }

Q_SIGNALS:
  // The list has been told to show node (after the quiet time).
  void FolderFollowed(QTreeWidgetItem* node);
  // The children of node are in (after a read of its folder, or at once
  // for a virtual folder).
  void ChildrenRead(QTreeWidgetItem* node);

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void startDrag(Qt::DropActions actions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  void BuildRoot();
  void Populate(QTreeWidgetItem* node);
  void Repopulate(QTreeWidgetItem* node);
  void ReadSubfolders(const QString& path);
  void OnSubfoldersRead(const QString& path, const QStringList& names);
  void Apply(QTreeWidgetItem* node, const QList<ShellNamespace::VirtualItem>& wanted);
  static bool ReadsDisk(const QTreeWidgetItem* node);
  QTreeWidgetItem* MakeNode(const ShellNamespace::VirtualItem& item) const;
  QTreeWidgetItem* NodeForFolder(const QString& path);
  QTreeWidgetItem* ChildByKind(QTreeWidgetItem* parent, ShellNamespace::Kind kind);
  void OnCurrentChanged(QTreeWidgetItem* current);
  void Follow();
  void OnFolderChanged(const QString& folder);
  void OnMountsChanged();
  void RenameNode(QTreeWidgetItem* node);
  ShellMenuContext MenuContext(QTreeWidgetItem* node);
  // The shell menu under the node, as the menu key opens it.
  void PopupAtNode(QTreeWidgetItem* node);
  // The folder a drop at pos goes into ("" for none) and its node.
  QString DropFolderAt(const QPoint& pos, QTreeWidgetItem** node) const;
  void SetDropTarget(QTreeWidgetItem* node);

  QPointer<ShellListView> list_;
  QPointer<ShellContextMenu> popup_;
  FolderWatcher* watcher_ = nullptr;
  dev_t currentDevice_ = 0;  // of the shown folder, to tell when its drive goes
  QTimer followTimer_;
  bool immediate_ = false;  // the current change comes from the mouse or a call
  bool keyHeld_ = false;
  // Kept as an index: a node read anew during the drag is gone.
  QPersistentModelIndex dropTarget_;
  // The reads of sub-folders, by folder.
  QHash<QString, Job*> reads_;
};
