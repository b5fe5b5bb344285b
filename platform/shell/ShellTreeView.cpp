/*
 * Shows the folders as a lazily filled tree and keeps a file list in step with the selection.
 * Expanding a node runs Populate and Repopulate; virtual children are merged by Apply at once,
 * folders on disk are read by a job whose names return through OnSubfoldersRead to Apply. Watcher
 * signals start the same path again. A new current node goes through OnCurrentChanged, which calls
 * Follow directly or after followTimer_, depending on immediate_ and keyHeld_; these must be set
 * before the base class moves the selection. Apply deletes nodes, so a node pointer held across it
 * may be stale.
 */
#include "platform/shell/ShellTreeView.h"

#include "platform/FileName.h"
#include "platform/MountWatcher.h"
#include "platform/Prompt.h"
#include "platform/shell/FileOperations.h"
#include "platform/shell/ShellClipboard.h"
#include "platform/shell/ShellDragDrop.h"
#include "platform/shell/FolderLister.h"
#include "platform/shell/FolderWatcher.h"
#include "platform/shell/ShellListView.h"
#include "platform/shell/ShellTimings.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QDrag>
#include <QDragMoveEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QTreeWidgetItemIterator>

#include <sys/stat.h>

namespace {

// RequestedRole: the node waits for a read of its folder.
enum NodeRole { PathRole = Qt::UserRole, MonikerRole, KindRole, PopulatedRole, RequestedRole };

// The added slash keeps "/home/ab" from counting as below "/home/a". The root already ends in one,
// and "//" would match nothing.
bool Below(const QString& path, const QString& folder) {
  return path == folder || path.startsWith(folder == QLatin1String("/") ? folder : folder + QLatin1Char('/'));
}

bool FolderLess(const QString& a, const QString& b) {
  // Names equal but for case are ordered by a second, exact comparison, so "Docs" and "docs" have
  // a fixed order: "Docs" comes first.
  const int folded = a.compare(b, Qt::CaseInsensitive);
  return folded != 0 ? folded < 0 : a < b;
}

}  // namespace

ShellTreeView::ShellTreeView(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setColumnCount(1);
  setIndentation(19);
  setRootIsDecorated(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::MoveAction);
  // paintEvent marks the row under a drag instead.
  setDropIndicatorShown(false);
  setAutoExpandDelay(700);
  watcher_ = new FolderWatcher(this);
  // Each start replaces the one before, so a run of quick moves ends in a single Follow.
  followTimer_.setSingleShot(true);
  connect(&followTimer_, &QTimer::timeout, this, &ShellTreeView::Follow);
  connect(this, &QTreeWidget::itemExpanded, this, &ShellTreeView::Populate);
  connect(this, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current) { OnCurrentChanged(current); });
  connect(watcher_, &FolderWatcher::FolderChanged, this, &ShellTreeView::OnFolderChanged);
  connect(new MountWatcher(this), &MountWatcher::MountsChanged, this, &ShellTreeView::OnMountsChanged);
  BuildRoot();
}

// Drives that come and go appear and vanish under コンピュータ and ネットワーク;
// a shown folder whose drive has gone sends the tree to コンピュータ rather
// than showing the empty mount point or a folder that no longer exists.
void ShellTreeView::OnMountsChanged() {
  for (QTreeWidgetItemIterator it(this); *it; ++it) {
    const ShellNamespace::Kind kind = NodeKind(*it);
    // A node not yet populated is skipped, since it asks for the current drives when it is first
    // opened.
    if ((kind == ShellNamespace::Kind::MyComputer || kind == ShellNamespace::Kind::Network) &&
        (*it)->data(0, PopulatedRole).toBool())
      Apply(*it, ShellNamespace::VirtualChildren(kind));
  }
  // Read after the loop on purpose: if the current node lay below a removed drive, Apply has
  // already selected the drive's parent, whose path is empty, and nothing is left to do here.
  QTreeWidgetItem* current = currentItem();
  if (!current || NodePath(current).isEmpty() || currentDevice_ == 0)
    return;
  // The nearest folder that is still there tells: on the same device the
  // shown folder was merely removed (the folder watcher handles that); on
  // another one its drive has gone.
  QString path = NodePath(current);
  // Climbs until stat succeeds, at the latest at "/". If "/media/usb/a" is gone but the mount
  // point remains, "/media/usb" answers with the device of the file system around it, which
  // differs from currentDevice_.
  struct stat info {};
  while (::stat(FileName::Encode(path).constData(), &info) != 0 && path != QLatin1String("/"))
    path = QFileInfo(path).absolutePath();
  if (info.st_dev == currentDevice_)
    return;
  if (QTreeWidgetItem* computer = ChildByKind(FirstNode(), ShellNamespace::Kind::MyComputer))
    SelectNode(computer);
}

ShellTreeView::~ShellTreeView() = default;

void ShellTreeView::BuildRoot() {
  // With the tree's signals blocked, neither itemExpanded nor currentItemChanged reaches its slot.
  // Populate is therefore called by hand, and the list learns of the first selection in
  // SetListView.
  const QSignalBlocker blocker(this);
  clear();
  // Has to come before Populate, which watches the desktop folder again.
  watcher_->UnwatchAll();
  auto* root = MakeNode({ShellNamespace::Kind::Desktop,
                         ShellNamespace::DisplayName(ShellNamespace::Kind::Desktop),
                         ShellNamespace::DesktopPath(),
                         QLatin1String(ShellMoniker::Desktop),
                         {}});
  addTopLevelItem(root);
  Populate(root);
  root->setExpanded(true);
  setCurrentItem(root);
}

// The new node belongs to no tree yet; the caller inserts it and so hands over ownership. The
// expand indicator is shown before the children are known, because opening the node is what gets
// them read. Apply later replaces that policy with one that hides the indicator when there are no
// children.
QTreeWidgetItem* ShellTreeView::MakeNode(const ShellNamespace::VirtualItem& item) const {
  auto* node = new QTreeWidgetItem(QStringList{item.name});
  node->setData(0, PathRole, item.path);
  node->setData(0, MonikerRole, item.moniker);
  node->setData(0, KindRole, int(item.kind));
  node->setData(0, PopulatedRole, false);
  node->setIcon(0, ShellNamespace::IconOf(item));
  node->setChildIndicatorPolicy(item.kind == ShellNamespace::Kind::Trash ? QTreeWidgetItem::DontShowIndicator
                                                                         : QTreeWidgetItem::ShowIndicator);
  return node;
}

void ShellTreeView::Populate(QTreeWidgetItem* node) {
  // A node that is filled or waiting is left alone, so calling this repeatedly is cheap. A
  // deliberate new read goes through Repopulate, which does not look at these flags.
  if (!node || node->data(0, PopulatedRole).toBool() || node->data(0, RequestedRole).toBool())
    return;
  // The virtual items are known at once; the folders on disk follow.
  if (ReadsDisk(node) && node->childCount() == 0)
    for (const ShellNamespace::VirtualItem& item : ShellNamespace::VirtualChildren(NodeKind(node)))
      node->addChild(MakeNode(item));
  Repopulate(node);
}

bool ShellTreeView::ReadsDisk(const QTreeWidgetItem* node) {
  // Desktop and Home pass, as they have a path besides their moniker; My Computer and Network have
  // none.
  return !NodePath(node).isEmpty() && NodeKind(node) != ShellNamespace::Kind::Trash;
}

// For a virtual node the children are up to date on return. For a folder on disk only the read has
// been requested, and the old children stay until OnSubfoldersRead runs.
void ShellTreeView::Repopulate(QTreeWidgetItem* node) {
  if (!ReadsDisk(node)) {
    Apply(node, ShellNamespace::VirtualChildren(NodeKind(node)));
    return;
  }
  // This flag is how OnSubfoldersRead finds the nodes that want the result.
  node->setData(0, RequestedRole, true);
  ReadSubfolders(NodePath(node));
}

// A slow or stalled folder (a network mount) never holds the window: its
// sub-folders are read on a worker, one job per folder, and every node
// showing that folder takes them when they come.
void ShellTreeView::ReadSubfolders(const QString& path) {
  // Kept per folder: deleting a job waits for its worker, and a stalled
  // read must not be waited for.
  Job*& job = reads_[path];
  if (!job)
    job = new Job(QStringLiteral("FolderTree"), this, QThread::InheritPriority, Job::Ending::Leave);
  // Watched before the read, so that a change made while it runs is seen.
  watcher_->Watch(path);
  // The work captures path by value, since the caller's string need not outlive the call. It only
  // reads names; the nodes are touched in the posted function.
  job->Start([this, path](const Job::Context& context) {
    const QStringList names = FolderLister::ReadSubfolders(path, false);
    context.Post([this, path, names] { OnSubfoldersRead(path, names); });
  });
}

// One folder can have several nodes: a desktop folder inside home shows both as the root and below
// Home. The nodes are held as persistent indexes because Apply on one may delete another; such an
// index turns invalid and itemFromIndex gives null. If no node waits any more, the names are
// dropped.
void ShellTreeView::OnSubfoldersRead(const QString& path, const QStringList& names) {
  QList<QPersistentModelIndex> waiting;
  for (QTreeWidgetItemIterator it(this); *it; ++it)
    if ((*it)->data(0, RequestedRole).toBool() && NodePath(*it) == path)
      waiting.append(QPersistentModelIndex(indexFromItem(*it)));
  for (const QPersistentModelIndex& index : waiting) {
    QTreeWidgetItem* node = itemFromIndex(index);
    if (!node)
      continue;
    // Cleared before Apply, so that a new request made while Apply runs is not wiped out.
    node->setData(0, RequestedRole, false);
    QList<ShellNamespace::VirtualItem> children = ShellNamespace::VirtualChildren(NodeKind(node));
    for (const QString& name : names) {
      // The path is built from the name as read, and only the label goes through
      // FileName::Display. The root is special, as "/" plus "/etc" would give "//etc" and match no
      // other path.
      const QString child = path == QLatin1String("/") ? QLatin1Char('/') + name : path + QLatin1Char('/') + name;
      children.append({ShellNamespace::Kind::FileSystem, FileName::Display(name), child, {}, {}});
    }
    Apply(node, children);
  }
}

bool ShellTreeView::IsReading() const {
  // Finished jobs stay in reads_ for reuse, so its size says nothing about running reads.
  return std::any_of(reads_.begin(), reads_.end(), [](const Job* job) { return job->IsRunning(); });
}

// Brings the children of node in line with wanted: new folders are added
// in order, vanished ones removed, the rest (and what is open below them)
// kept.
void ShellTreeView::Apply(QTreeWidgetItem* node, const QList<ShellNamespace::VirtualItem>& wanted) {
  // The key is the moniker if there is one, else the path. Home is thus matched by its moniker
  // even though it has a path too.
  QSet<QString> wantedKeys;
  for (const ShellNamespace::VirtualItem& item : wanted)
    wantedKeys.insert(item.moniker.isEmpty() ? item.path : item.moniker);
  QHash<QString, QTreeWidgetItem*> existing;
  // Runs backwards, because taking a child out shifts the indexes of those after it.
  for (int at = node->childCount() - 1; at >= 0; --at) {
    QTreeWidgetItem* child = node->child(at);
    const QString key = NodeMoniker(child).isEmpty() ? NodePath(child) : NodeMoniker(child);
    // A folder added on demand (a hidden one) stays while it exists; a
    // drive stays only while it is mounted.
    const bool drives =
        NodeKind(node) == ShellNamespace::Kind::MyComputer || NodeKind(node) == ShellNamespace::Kind::Network;
    const bool keep = wantedKeys.contains(key) || (!drives && NodeKind(child) == ShellNamespace::Kind::FileSystem &&
                                                   QFileInfo(NodePath(child)).isDir());
    if (keep) {
      existing.insert(key, child);
      continue;
    }
    // If the current node is child or lies below it, the selection moves to the parent first.
    // Otherwise Qt would pick a neighbour as current while removing the row, and the list would
    // follow to an unrelated folder.
    QTreeWidgetItem* current = currentItem();
    for (QTreeWidgetItem* up = current; up; up = up->parent())
      if (up == child) {
        SelectNode(node);
        break;
      }
    // takeChild hands over ownership, and deleting the child frees its whole subtree.
    delete node->takeChild(at);
  }
  for (const ShellNamespace::VirtualItem& item : wanted) {
    const QString key = item.moniker.isEmpty() ? item.path : item.moniker;
    if (existing.contains(key))
      continue;
    QTreeWidgetItem* child = MakeNode(item);
    int at = node->childCount();
    // Plain folders and drives are sorted in from the end; other items are appended. With Home,
    // Alpha, Gamma and a new Beta, at starts at 3, passes Gamma to 2 and stops at Alpha. A child
    // with a moniker also stops the search, so folders stay behind the virtual items.
    if (item.kind == ShellNamespace::Kind::FileSystem && item.moniker.isEmpty()) {
      while (at > 0 && NodeKind(node->child(at - 1)) == ShellNamespace::Kind::FileSystem &&
             NodeMoniker(node->child(at - 1)).isEmpty() && FolderLess(item.name, node->child(at - 1)->text(0)))
        --at;
    }
    node->insertChild(at, child);
    // Recorded so that a key occurring twice in wanted yields one node.
    existing.insert(key, child);
  }
  node->setData(0, PopulatedRole, true);
  node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
  // Sent after each merge, even when no child was added or removed.
  Q_EMIT ChildrenRead(node);
}

QTreeWidgetItem* ShellTreeView::ChildByKind(QTreeWidgetItem* parent, ShellNamespace::Kind kind) {
  // On a folder node this puts in the virtual children before the read starts, so they are found
  // even while the disk is slow. The parent must not be null.
  Populate(parent);
  for (int at = 0; at < parent->childCount(); ++at)
    if (NodeKind(parent->child(at)) == kind)
      return parent->child(at);
  return nullptr;
}

// Chooses the node to start from, then walks down one path part at a time, adding nodes as needed.
// Returns null when no start fits or a part is no folder.
QTreeWidgetItem* ShellTreeView::NodeForFolder(const QString& path) {
  QTreeWidgetItem* root = FirstNode();
  const QString desktop = ShellNamespace::DesktopPath();
  const QString home = ShellNamespace::HomePath();
  QTreeWidgetItem* anchor = nullptr;
  // The desktop is tested before home because it normally lies inside it. If both are the same
  // folder, the Home node is used.
  if (desktop != home && Below(path, desktop)) {
    anchor = root;
  } else if (Below(path, home)) {
    anchor = ChildByKind(root, ShellNamespace::Kind::Home);
  } else if (QTreeWidgetItem* computer = ChildByKind(root, ShellNamespace::Kind::MyComputer)) {
    Populate(computer);
    // The deepest mount wins: for "/media/usb/a" both "/" (size 1) and "/media/usb" (size 10)
    // match, and the second is taken.
    int longest = -1;
    for (int at = 0; at < computer->childCount(); ++at) {
      const QString volume = NodePath(computer->child(at));
      if (Below(path, volume) && volume.size() > longest) {
        longest = int(volume.size());
        anchor = computer->child(at);
      }
    }
  }
  if (!anchor)
    return nullptr;
  QTreeWidgetItem* node = anchor;
  const QString base = NodePath(anchor);
  // From "/home/u" to "/home/u/a/b" this gives "a" and "b". For the anchor's own path it gives
  // ".", which the loop skips, so the anchor itself is returned.
  const QStringList parts = QDir(base).relativeFilePath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
  QString walked = base;
  for (const QString& part : parts) {
    if (part == QLatin1String("."))
      continue;
    walked = walked == QLatin1String("/") ? QLatin1Char('/') + part : walked + QLatin1Char('/') + part;
    // This may only start a read, so the wanted child can still be absent below.
    Populate(node);
    QTreeWidgetItem* next = nullptr;
    for (int at = 0; at < node->childCount() && !next; ++at)
      if (NodePath(node->child(at)) == walked)
        next = node->child(at);
    if (!next) {
      // A child not listed yet, or left out of the listing, is added if the folder exists. When
      // the read completes, Apply recognises it by its path and keeps it.
      if (!QFileInfo(walked).isDir())
        return nullptr;
      next = MakeNode({ShellNamespace::Kind::FileSystem, part, walked, {}, {}});
      node->addChild(next);
    }
    node = next;
  }
  return node;
}

bool ShellTreeView::NavigateTo(const QString& pathOrMoniker) {
  const std::optional<ShellNamespace::Location> where = ShellNamespace::Resolve(pathOrMoniker);
  if (!where)
    return false;
  QTreeWidgetItem* target = nullptr;
  switch (where->kind) {
    case ShellNamespace::Kind::Desktop: target = FirstNode(); break;
    case ShellNamespace::Kind::FileSystem: target = NodeForFolder(where->path); break;
    // Home and the purely virtual folders are direct children of the root, one of each kind.
    default: target = ChildByKind(FirstNode(), where->kind); break;
  }
  if (!target)
    return false;
  // Opens the ancestors only; the target itself stays as it was.
  for (QTreeWidgetItem* up = target->parent(); up; up = up->parent())
    up->setExpanded(true);
  SelectNode(target);
  scrollToItem(target);
  return true;
}

void ShellTreeView::Refresh() {
  // Collected first, because Repopulate can change the tree while it is being walked.
  QList<QTreeWidgetItem*> populated;
  for (QTreeWidgetItemIterator it(this); *it; ++it)
    if ((*it)->data(0, PopulatedRole).toBool())
      populated.append(*it);
  // Parents first, so a vanished folder takes its populated children along.
  QSet<QTreeWidgetItem*> alive(populated.begin(), populated.end());
  for (QTreeWidgetItem* node : populated) {
    if (!alive.contains(node))
      continue;
    // An iterator started at a node runs on to the end of the tree, so both lists cover more than
    // the subtree. An item in before but not in after was deleted; its pointer is only compared,
    // never followed. Folders on disk are merely asked to read again here, and their changes
    // arrive later.
    QList<QTreeWidgetItem*> before;
    for (QTreeWidgetItemIterator it(node); *it; ++it)
      before.append(*it);
    Repopulate(node);
    QSet<QTreeWidgetItem*> after;
    for (QTreeWidgetItemIterator it(node); *it; ++it)
      after.insert(*it);
    for (QTreeWidgetItem* item : before)
      if (!after.contains(item))
        alive.remove(item);
  }
}

void ShellTreeView::CollapseAll() {
  collapseAll();
  if (QTreeWidgetItem* root = FirstNode())
    root->setExpanded(true);
}

void ShellTreeView::ExpandSelected() {
  if (QTreeWidgetItem* node = currentItem())
    node->setExpanded(true);
}

QTreeWidgetItem* ShellTreeView::Selected() const { return currentItem(); }

QTreeWidgetItem* ShellTreeView::FirstNode() const { return topLevelItem(0); }

void ShellTreeView::SelectNode(QTreeWidgetItem* node) {
  if (!node)
    return;
  // setCurrentItem calls OnCurrentChanged before it returns, and the flag makes that follow
  // without delay. Selecting the node that is already current emits no signal, so nothing follows.
  immediate_ = true;
  setCurrentItem(node);
  immediate_ = false;
}

// The root is level 0, My Computer 1, a drive 2 and a folder on that drive 3, where the shorter
// follow delay begins.
int ShellTreeView::NodeLevel(const QTreeWidgetItem* node) {
  int level = 0;
  for (const QTreeWidgetItem* up = node ? node->parent() : nullptr; up; up = up->parent())
    ++level;
  return level;
}

QTreeWidgetItem* ShellTreeView::NodeParent(const QTreeWidgetItem* node) { return node ? node->parent() : nullptr; }

QString ShellTreeView::NodePath(const QTreeWidgetItem* node) {
  return node ? node->data(0, PathRole).toString() : QString();
}

QString ShellTreeView::NodeMoniker(const QTreeWidgetItem* node) {
  return node ? node->data(0, MonikerRole).toString() : QString();
}

ShellNamespace::Kind ShellTreeView::NodeKind(const QTreeWidgetItem* node) {
  return node ? ShellNamespace::Kind(node->data(0, KindRole).toInt()) : ShellNamespace::Kind::FileSystem;
}

QString ShellTreeView::NodeLocation(const QTreeWidgetItem* node) {
  // The moniker comes first, so Desktop and Home are passed on as virtual folders rather than as
  // plain paths. Resolve accepts either form.
  const QString moniker = NodeMoniker(node);
  return moniker.isEmpty() ? NodePath(node) : moniker;
}

void ShellTreeView::SetListView(ShellListView* list) {
  list_ = list;
  if (!list)
    return;
  list->SetTreeView(this);
  // Brings a newly attached list to the current node at once, without waiting for the next
  // selection.
  if (QTreeWidgetItem* node = currentItem())
    list->SetFolder(NodeLocation(node));
}

ShellListView* ShellTreeView::ListView() const { return list_; }

void ShellTreeView::SetPopupMenu(ShellContextMenu* menu) { popup_ = menu; }

// Gives the full length of the running delay, not the time left; 0 means no follow is pending.
int ShellTreeView::PendingFollowInterval() const { return followTimer_.isActive() ? followTimer_.interval() : 0; }

void ShellTreeView::OnCurrentChanged(QTreeWidgetItem* current) {
  if (!current)
    return;
  struct stat info {};
  // Remembered while the folder is reachable, so that OnMountsChanged can tell later whether its
  // drive has gone. It is 0 for a node without a path or when stat fails.
  currentDevice_ = !NodePath(current).isEmpty() && ::stat(FileName::Encode(NodePath(current)).constData(), &info) == 0
                       ? info.st_dev
                       : 0;
  const int delay = ShellTimings::TreeFollowDelay(immediate_, keyHeld_, NodeLevel(current));
  if (delay == 0) {
    // A delay from an earlier key move must not fire after this immediate follow.
    followTimer_.stop();
    Follow();
  } else {
    followTimer_.start(delay);
  }
}

void ShellTreeView::Follow() {
  // Takes the node that is current when the timer fires, not the one that started it, which may be
  // deleted by then.
  QTreeWidgetItem* node = currentItem();
  if (!node)
    return;
  if (list_)
    list_->SetFolder(NodeLocation(node));
  Q_EMIT FolderFollowed(node);
}

void ShellTreeView::OnFolderChanged(const QString& folder) {
  QList<QTreeWidgetItem*> nodes;
  for (QTreeWidgetItemIterator it(this); *it; ++it)
    if (NodePath(*it) == folder && ((*it)->data(0, PopulatedRole).toBool() || (*it)->data(0, RequestedRole).toBool()))
      nodes.append(*it);
  for (QTreeWidgetItem* node : nodes)
    Repopulate(node);
}

void ShellTreeView::keyPressEvent(QKeyEvent* event) {
  // Set before the base class moves the selection, so that OnCurrentChanged picks the 500 ms delay
  // for this very move.
  keyHeld_ = true;
  QTreeWidgetItem* node = currentItem();
  if (event->modifiers() == Qt::NoModifier && node) {
    if (event->key() == Qt::Key_F2) {
      RenameNode(node);
      return;
    }
    if (event->key() == Qt::Key_Delete) {
      ShellContextMenu::Run(ShellContextMenu::cmTrash, {NodeLocation(node)}, MenuContext(node));
      return;
    }
    if (event->key() == Qt::Key_Backspace) {
      // The root has no parent, so there the key is used up without effect.
      if (QTreeWidgetItem* parent = NodeParent(node))
        SelectNode(parent);
      return;
    }
  }
  const bool shiftF10 = event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier;
  if (node && (event->key() == Qt::Key_Menu || shiftF10)) {
    PopupAtNode(node);
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

void ShellTreeView::PopupAtNode(QTreeWidgetItem* node) {
  if (!popup_)
    return;
  // The row must be in view before its rectangle is taken. The menu opens at the row's bottom
  // edge, one row height in from its left: with left 19 and height 20, at x 39.
  scrollToItem(node);
  const QRect row = visualItemRect(node);
  popup_->Popup({NodeLocation(node)}, viewport()->mapToGlobal(QPoint(row.left() + row.height(), row.bottom())),
                MenuContext(node));
}

void ShellTreeView::keyReleaseEvent(QKeyEvent* event) {
  // While a key is held down, auto-repeat can send release events as well; counting those would
  // end the hold too early.
  if (!event->isAutoRepeat()) {
    keyHeld_ = false;
    // A pending follow starts over with the delay for a released key, 400 or 200 ms. One that has
    // already fired is not repeated.
    if (followTimer_.isActive())
      followTimer_.start(ShellTimings::TreeFollowDelay(false, false, NodeLevel(currentItem())));
  }
  QTreeWidget::keyReleaseEvent(event);
}

void ShellTreeView::mousePressEvent(QMouseEvent* event) {
  // The base class changes the current node inside this call, so the flag covers just that change;
  // later key moves get their delay again.
  immediate_ = true;
  QTreeWidget::mousePressEvent(event);
  immediate_ = false;
}

ShellMenuContext ShellTreeView::MenuContext(QTreeWidgetItem* node) {
  ShellMenuContext context;
  context.parent = this;
  // Empty for the trash, and also for My Computer and Network, whose nodes have no path.
  context.pasteFolder = NodeKind(node) == ShellNamespace::Kind::Trash ? QString() : NodePath(node);
  context.rename = [this, node](const QString&) { RenameNode(node); };
  context.openFolder = [this](const QString& location) { NavigateTo(location); };
  return context;
}

void ShellTreeView::contextMenuEvent(QContextMenuEvent* event) {
  // A request from the keyboard has no pointer position to go by, so the menu opens at the current
  // node.
  if (event->reason() != QContextMenuEvent::Mouse) {
    if (QTreeWidgetItem* node = currentItem())
      PopupAtNode(node);
    return;
  }
  QTreeWidgetItem* node = itemAt(event->pos());
  if (!node || !popup_)
    return;
  popup_->Popup({NodeLocation(node)}, event->globalPos(), MenuContext(node));
}

void ShellTreeView::RenameNode(QTreeWidgetItem* node) {
  const QString path = NodePath(node);
  // Virtual folders and "/" cannot be renamed, so F2 on them does nothing.
  if (NodeKind(node) != ShellNamespace::Kind::FileSystem || path.isEmpty() || path == QLatin1String("/"))
    return;
  QString name = QFileInfo(path).fileName();
  if (!Prompt::InputBox(QStringLiteral("名前の変更"), QStringLiteral("新しい名前:"), name, this) ||
      name == QFileInfo(path).fileName())
    return;
  QString error;
  if (!FileOperations::Rename(path, name, &error)) {
    Prompt::ShowWarning(
        QStringLiteral("「%1」の名前を「%2」に変更できません。\n\n%3").arg(QFileInfo(path).fileName(), name, error),
        this);
    return;
  }
  // The folder's place in the tree is read anew under its new name.
  QTreeWidgetItem* parent = node->parent();
  // Noted before Repopulate, which may remove the node.
  const bool wasCurrent = currentItem() == node;
  Repopulate(parent);
  // The read of the parent usually ends later, so NodeForFolder adds the node for the new path
  // itself. Apply then keeps it and drops the old one, whose folder no longer exists.
  if (wasCurrent)
    NavigateTo(QFileInfo(path).absolutePath() + QLatin1Char('/') + name);
}

void ShellTreeView::startDrag(Qt::DropActions actions) {
  QTreeWidgetItem* node = currentItem();
  const QString path = node ? NodePath(node) : QString();
  // Only a folder with a real path can be dragged, never a virtual one or "/".
  if (path.isEmpty() || path == QLatin1String("/") || NodeKind(node) != ShellNamespace::Kind::FileSystem)
    return;
  auto* drag = new QDrag(this);
  drag->setMimeData(ShellClipboard::MakeMimeData({path}, false));
  drag->setPixmap(ShellDragDrop::DragImage(this, node->icon(0), node->text(0), 1));
  drag->setHotSpot(QPoint(-ShellDragDrop::kImageOffset, -ShellDragDrop::kImageOffset));
  // Offers no more than copy and move, with move as the default. The result is not used; the tree
  // changes when a watched folder reports it.
  drag->exec(actions & (Qt::CopyAction | Qt::MoveAction), Qt::MoveAction);
}

// An empty result means there is no folder to drop into. The node is still set when the pointer is
// over the trash or a virtual folder, so callers have to go by the returned path.
QString ShellTreeView::DropFolderAt(const QPoint& pos, QTreeWidgetItem** node) const {
  *node = itemAt(pos);
  if (!*node)
    return {};
  // Dropping on the trash is no copy or move; the trash command does that.
  if (NodeKind(*node) == ShellNamespace::Kind::Trash)
    return {};
  return NodePath(*node);
}

void ShellTreeView::SetDropTarget(QTreeWidgetItem* node) {
  const QModelIndex index = node ? indexFromItem(node) : QModelIndex();
  // Drag moves arrive in quick succession; the view is repainted only when the marked row changes.
  // A null node gives an invalid index and so clears the mark.
  if (index == QModelIndex(dropTarget_))
    return;
  dropTarget_ = index;
  viewport()->update();
}

void ShellTreeView::dragEnterEvent(QDragEnterEvent* event) {
  if (!ShellClipboard::HasFiles(event->mimeData())) {
    event->ignore();
    return;
  }
  // The base handler is not called, as it accepts only the formats of the tree's own model; the
  // state it would set is set here.
  setState(DraggingState);
  event->accept();
}

void ShellTreeView::dragMoveEvent(QDragMoveEvent* event) {
  // The base expands a node the drag rests on and scrolls at the edges.
  QTreeWidget::dragMoveEvent(event);
  QTreeWidgetItem* node = nullptr;
  const QString folder = DropFolderAt(event->position().toPoint(), &node);
  if (!ShellDragDrop::CanDropInto(event->mimeData(), folder)) {
    SetDropTarget(nullptr);
    event->ignore();
    return;
  }
  SetDropTarget(node);
  // The base handler has already accepted or ignored the event by its own rules, so each branch
  // decides anew. A proposed link, for example, becomes a copy if the source allows copying.
  if (event->proposedAction() == Qt::CopyAction || event->proposedAction() == Qt::MoveAction)
    event->acceptProposedAction();
  else if (event->possibleActions() & Qt::CopyAction) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void ShellTreeView::dragLeaveEvent(QDragLeaveEvent* event) {
  SetDropTarget(nullptr);
  QTreeWidget::dragLeaveEvent(event);
}

void ShellTreeView::dropEvent(QDropEvent* event) {
  SetDropTarget(nullptr);
  // The base dropEvent is bypassed, since it would put items into the model itself. Its cleanup,
  // ending the scrolling and the dragging state, is therefore done here.
  stopAutoScroll();
  setState(NoState);
  QTreeWidgetItem* node = nullptr;
  const QString folder = DropFolderAt(event->position().toPoint(), &node);
  Qt::DropAction action = event->proposedAction();
  if (action != Qt::CopyAction && action != Qt::MoveAction)
    action = Qt::CopyAction;
  // Checked again at the drop, since the action may have been replaced by copy just above and the
  // source need not offer that.
  if (!ShellDragDrop::CanDropInto(event->mimeData(), folder) || !(event->possibleActions() & action)) {
    event->ignore();
    return;
  }
  event->setDropAction(action);
  event->accept();
  ShellDragDrop::DropInto(event->mimeData(), action, folder, this);
}

void ShellTreeView::paintEvent(QPaintEvent* event) {
  // The base paints first, so the mark lies on top of the rows; it spans the full width of the
  // viewport, not just the label.
  QTreeWidget::paintEvent(event);
  if (!dropTarget_.isValid())
    return;
  const QRect row = visualRect(dropTarget_);
  QPainter painter(viewport());
  ShellDragDrop::PaintDropTarget(painter, QRect(0, row.top(), viewport()->width(), row.height()), this);
}
