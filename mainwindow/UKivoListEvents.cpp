// File-list events of the explorer window: caption, status bar, recent and
// history upkeep, execution of items, icon-style arrow keys, the slide show
// inside the window and the program's items in the shell menu.

#include "mainwindow/SlideShow.h"
#include "mainwindow/StatusText.h"
#include "mainwindow/UKivo.h"

#include "contents/KvExamine.h"

#include "core/KvInstance.h"
#include "core/Useful_R.h"
#include "navigation/MenuItemEx.h"
#include "navigation/OftenDir.h"
#include "navigation/ShComboBox.h"
#include "platform/InstanceBus.h"
#include "platform/Launch.h"
#include "platform/ProgramPaths.h"
#include "platform/Prompt.h"
#include "platform/shell/ShellContextMenu.h"
#include "platform/shell/ShellListView.h"
#include "platform/shell/ShellTreeView.h"
#include "thumbnails/KvShellIcon.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>

namespace {
// A shortcut that cannot be read stands for itself.
QString ResolvedOrSelf(const QString& path) {
  // ResolveLink reports failure by throwing. Catching it here lets callers go through a whole
  // selection without one bad shortcut stopping them.
  try {
    return ResolveLink(path);
  } catch (const std::exception&) {
    return path;
  }
}

// Finds the panel by the name BuildControls gave it; a number without a panel is ignored.
void SetPanel(QStatusBar* bar, int panel, const QString& text) {
  if (auto* label = bar->findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(panel)))
    label->setText(text);
}
}  // namespace

QString TFKivo::StatusText(int panel) const {
  const auto* label = StatusBar1->findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(panel));
  return label ? label->text() : QString();
}

// A focused item counts as the current file only while something is selected. Otherwise
// FFocusedFile becomes empty, and ShowContents is called with that.
void TFKivo::ShellListView1FocusChange(int index) {
  FFocusedFile = ShellListView1->SelCount() > 0 && index >= 0 ? ShellListView1->ItemPath(index) : QString();
  ShowContents(FFocusedFile);
}

// Brings everything that depends on the folder up to date once the list is filled. FCurrentFolder
// is set early because the recent list and the automatic view style below read it.
void TFKivo::ShellListView1ShListChange() {
  // A fill that finishes after another folder was asked for is no folder change.
  if (FStarting || ShellListView1->IsLoading())
    return;
  StopSlideShow();
  FCurrentFolder = ShellListView1->FolderPath();
  // A folder without a path is named in the address box by its location instead.
  ShComboBox1->SetPath(FCurrentFolder.isEmpty() ? ShellListView1->Location() : FCurrentFolder);
  UpdateMoveCommands();
  QTreeWidgetItem* node = ShellTreeView1->Selected();
  setWindowTitle(QStringLiteral("Kivo - ") + (node ? node->text(0) : QString()));
  Prompt::SetApplicationTitle(windowTitle());
  // A step through the history must not be pushed as a new visit. The flag is cleared below after
  // one finished change, so the next ordinary one is recorded again. The move commands are updated
  // a second time because the push changed the history.
  if (!FByHistory && node) {
    FHistory.Push(node->text(0), ShellTreeView::NodeLocation(node));
    UpdateMoveCommands();
  }
  FByHistory = false;
  FRecent.Visit(FCurrentFolder);
  UpdateRecentMenu();
  FShellIcon->Reload();
  // Comes after the list is filled and FCurrentFolder is set, as it judges the folder by its
  // items.
  ApplyAutoViewStyle();
  ShellListView1ShSelChange(0);
}

// Fills panels 0 to 4: the count or the read error, then the focused item's details. It also runs
// after each folder change, where the argument is just 0.
void TFKivo::ShellListView1ShSelChange(quint32 size) {
  Q_UNUSED(size);  // the list's own total is read below, as it stands now
  const int selCount = ShellListView1->SelCount();
  // A folder that could not be read shows empty, with the reason.
  const QString error = ShellListView1->Count() == 0 ? ShellListView1->ErrorText() : QString();
  SetPanel(StatusBar1, 0,
           error.isEmpty() ? TStatusText::ObjectsText(ShellListView1->Count(), selCount, ShellListView1->SelectedSize())
                           : error);
  const int focused = ShellListView1->FocusedIndex();
  const QStringList sub = focused >= 0 ? ShellListView1->SubItems(focused) : QStringList();
  // The texts at 1 and 2 are read below, so at least three are needed. A list with three columns
  // or fewer leaves the four detail panels blank.
  if (focused >= 0 && sub.size() >= 3 && ShellListView1->ColumnCount() > 3) {
    SetPanel(StatusBar1, 1, ShellListView1->ItemName(focused));
    // A folder is passed as -1, so that it isn't given a size as a file would be.
    SetPanel(StatusBar1, 2,
             TStatusText::SizeText(ShellListView1->ItemIsFolder(focused) ? -1 : ShellListView1->ItemSize(focused)));
    SetPanel(StatusBar1, 3, sub[1]);
    SetPanel(StatusBar1, 4, sub[2]);
  } else {
    for (int panel = 1; panel <= 4; ++panel)
      SetPanel(StatusBar1, panel, QString());
  }
  if (focused >= 0 && focused != FLastFocusIndex) {
    // The remembered index may come from a longer list shown earlier: 40 is no row in a folder of
    // 12 items, so it is checked before the redraw.
    if (FLastFocusIndex >= 0 && FLastFocusIndex < ShellListView1->Count())
      ShellListView1->RedrawItem(FLastFocusIndex);
    FLastFocusIndex = focused;
  }
}

// Opens the whole selection, not just the item at index. defaultAction becomes true only if that
// item is itself a folder, which is then left to the list to open.
void TFKivo::ShellListView1ShExecute(int index, bool* defaultAction) {
  *defaultAction = false;
  const bool useViewer = FBuildViewer && !IsKeyDown(VK_SHIFT);
  bool viewerOpened = false;
  QStringList others;
  for (int i : ShellListView1->SelectedIndexes()) {
    const QString item = ShellListView1->ItemPath(i);
    // The resolved path serves to recognise shortcuts to folders; pictures and other files are
    // opened by the item's own path.
    const QString resolved = ResolvedOrSelf(item);
    if (i == index && ShellListView1->ItemIsFolder(i)) {
      *defaultAction = true;
    } else if (!resolved.isEmpty() && QFileInfo(resolved).isDir()) {
      // The executed shortcut is followed in this window, queued so that the list isn't refilled
      // while this loop still uses its row numbers. Other selected folders are handed to newly
      // started programs.
      if (i == index)
        QMetaObject::invokeMethod(
            this, [this, resolved] { NavigateTo(resolved); }, Qt::QueuedConnection);
      else
        Launch::StartProgram(ProgramPaths::ExecutablePath(), {resolved}, FCurrentFolder);
    } else if (useViewer && FExamine->Classify(item) == ckImage) {
      // Several selected pictures open the viewer once, with the item at index. With Shift held or
      // the viewer switched off, each goes through Launch::Open instead.
      if (!viewerOpened)
        OpenInViewer(ShellListView1->ItemPath(index));
      viewerOpened = true;
    } else if (!item.isEmpty()) {
      Launch::Open(item);
    }
  }
}

// Hands the picture to the first viewer window found. If there is none, or a post to it fails, a
// new viewer is started; further viewers aren't tried.
void TFKivo::OpenInViewer(const QString& path) {
  for (const BusWindow& window : InstanceBus::Windows()) {
    if (window.className != kViewerWindowClass)
      continue;
    // Posted, not sent: a viewer busy with a large picture must not stall this window.
    BusMessage activate;
    activate.message = kBusActivate;
    // The path goes first, and the viewer is asked to come forward only if that post succeeded.
    if (InstanceBus::Post(window, BusMessage::CopyData(KVCD_OPEN_DEFERRED, path)) &&
        InstanceBus::Post(window, activate))
      return;
    break;
  }
  Launch::StartProgram(ProgramPaths::ExecutablePath(), {QStringLiteral("/VIEWER"), path}, FCurrentFolder);
}

// Returns true when the key has been dealt with here and false when it is left to others. Arrow
// keys get their own handling only in the tile style, where Left and Right walk through the items
// in index order.
bool TFKivo::ShellListView1KeyDown(QKeyEvent* event) {
  // Ctrl+F finds files here; a viewer with the focus keeps it for its own search.
  if (event->key() == Qt::Key_F && event->modifiers() == Qt::ControlModifier && !ShellListView1->IsEditing()) {
    ShowFindFiles();
    return true;
  }
  if (ShellListView1->Style() == ShellListView::vsReport || ShellListView1->IsEditing())
    return false;
  const int i = ShellListView1->FocusedIndex();
  const int c = ShellListView1->Count();
  if (i < 0)
    return false;
  int target = i;
  switch (event->key()) {
    case Qt::Key_Left: target = i > 0 ? i - 1 : i; break;
    case Qt::Key_Right: target = i < c - 1 ? i + 1 : i; break;
    // Up on the first item and Down on the last are swallowed. From elsewhere both are left to the
    // list, which knows how many tiles make a row.
    case Qt::Key_Up: return i <= 0;
    case Qt::Key_Down: return i >= c - 1;
    default: return false;
  }
  if (target != i) {
    ShellListView1->SetFocused(target);
    ShellListView1->MakeVisible(target);
    if (event->modifiers() & Qt::ShiftModifier) {
      const QList<int> selected = ShellListView1->SelectedIndexes();
      if (selected.isEmpty()) {
        ShellListView1->SelectRange(qMin(i, target), qMax(i, target));
      } else {
        // The first and last entries serve as the ends of the range, so the indexes must come in
        // ascending order.
        const int lo = selected.first();
        const int hi = selected.last();
        const bool right = target > i;
        // With 3 to 5 selected and the focus on 5, Right gives 3 to 6, and Left from there gives 3
        // to 5 again. With the focus on 3, Left gives 2 to 5 and Right gives 4 to 5. The end away
        // from the focus stays put.
        if ((right && hi < target) || (!right && target >= lo))
          ShellListView1->SelectRange(lo, target);
        else
          ShellListView1->SelectRange(target, hi);
      }
    } else if (event->modifiers() & Qt::ControlModifier) {
      // Ctrl moves the focus alone and leaves the selection as it is.
      ShellListView1->RedrawItem(i);
    } else {
      ShellListView1->ClearSelection();
      ShellListView1->RedrawItem(i);
      ShellListView1->SetSelected(target, true);
    }
  }
  return true;
}

// Stops a running show first, so starting twice begins afresh with the current FSlideTick.
void TFKivo::StartSlideShow() {
  StopSlideShow();
  const int focused = ShellListView1->FocusedIndex();
  // A focused but unselected item hasn't been shown as a slide. The focus steps back by one, from
  // 4 to 3 for instance, and SlideStep then searches from there.
  if (focused >= 0 && !ShellListView1->IsSelected(focused) && focused > 0)
    ShellListView1->SetFocused(focused - 1);
  Command("mnSlideShow")->setChecked(true);
  FSlideShow->Start(std::chrono::seconds(FSlideTick));
}

// Moves to the next item that has contents to show, passing over archives and unknown kinds. False
// means that none was found, and the menu item is then unchecked.
bool TFKivo::SlideStep() {
  const int old = ShellListView1->FocusedIndex();
  const int index = TSlideShow::NextSlide(old, ShellListView1->Count(), [this](int i) {
    const ContentKind kind = FExamine->Classify(ShellListView1->ItemName(i));
    return kind != ckNone && kind != ckArchive;
  });
  if (index < 0) {
    Command("mnSlideShow")->setChecked(false);
    return false;
  }
  ShellListView1->ClearSelection();
  // Selected before focused, because ShellListView1FocusChange takes an empty selection to mean
  // that no file is current.
  ShellListView1->SetSelected(index, true);
  ShellListView1->SetFocused(index);
  ShellListView1->MakeVisible(index);
  if (old >= 0)
    ShellListView1->RedrawItem(old);
  return true;
}

void TFKivo::StopSlideShow() {
  Command("mnSlideShow")->setChecked(false);
  FSlideShow->Stop();
}

// Fits the shell menu to whichever view has the focus. Each of the program's items is set or
// hidden on every call, so nothing is carried over from the last popup.
void TFKivo::ShellPopupMenu1ShBeforPopup(const QStringList& paths) {
  const bool treeFocused = ShellTreeView1->hasFocus();
  const bool listFocused = ShellListView1->isAncestorOf(QApplication::focusWidget());
  mnRecentFolders->setVisible(false);
  if (treeFocused && !paths.isEmpty()) {
    const QTreeWidgetItem* node = ShellTreeView1->Selected();
    const QString folder = node ? ShellTreeView::NodePath(node) : QString();
    const QString prefix = IncludeBackslash(folder);
    const QStringList rests = folder.isEmpty() ? QStringList() : FRecent.SubFolders(prefix);
    // The submenu is rebuilt each time, for the folder now selected in the tree.
    mnRecentSub->clear();
    for (const QString& rest : rests) {
      auto* item = new TMenuItemEx(rest, mnRecentSub);
      // The caption shows just the part below the folder, so the full path is kept in the item
      // itself.
      item->Path = prefix + rest;
      SetMenuTag(item, -1);
      // Navigates once the menu has closed.
      connect(item, &QAction::triggered, this, [this, item] {
        // The path is copied to a member, so the queued call needs nothing from the menu item,
        // which the next popup clears away.
        FPendingPath = item->Path;
        QMetaObject::invokeMethod(
            this, [this] { WMKvCommand(KVC_OPEN_PENDING); }, Qt::QueuedConnection);
      });
      mnRecentSub->addAction(item);
    }
    mnRecentFolders->setVisible(!rests.isEmpty());
  }
  const bool thumbs = listFocused && !FCurrentFolder.isEmpty() &&
                      (FViewStyle == ViewStyle::Thumbnails || FViewStyle == ViewStyle::Catalog);
  Command(QStringLiteral("spThumbUpdate"))->setVisible(thumbs);
  Command(QStringLiteral("spSeparator"))->setVisible(thumbs);
  QAction* selectChange = Command(QStringLiteral("spSelectChange"));
  // Hidden altogether, not shown greyed, when the command is disabled.
  selectChange->setVisible(listFocused && selectChange->isEnabled());
}

void TFKivo::ShComboBox1ExecEnter(const QString& text) {
  // Text that names no existing folder is ignored and the window stays where it is.
  if (!QFileInfo(text).isDir())
    return;
  NavigateTo(text);
  if (pnlTree->isVisible())
    ShellTreeView1->setFocus();
}

void TFKivo::HistoryMenuClick(QAction* item) {
  StopSlideShow();
  // Read before GoTo, which may move the index; SelectHistory is given both the entry and where
  // the history stood.
  const int previous = FHistory.Index;
  SelectHistory(FHistory.GoTo(MenuTag(item)), previous);
}

void TFKivo::OftenDirClick(QAction* item) {
  // The keys as they were when the item was chosen.
  const bool shift = IsKeyDown(VK_SHIFT);
  const bool ctrl = IsKeyDown(VK_CONTROL);
  StopSlideShow();
  const QString folder = item->text();
  // Tag 1 marks an item that Shift removes from the stored list. Recent folders carry tag 0 from
  // UpdateRecentMenu, so Shift on one of them simply goes there.
  if (shift && MenuTag(item) == 1) {
    FOftenDir->Remove(item);
    FOftenDir->Store(GetIniPath());
    // Sent after Store, since the other instance is told to reload the list and must find the new
    // one.
    NotifyHiddenInstance(KVC_RELOAD_OFTENDIR);
  } else if (ctrl) {
    QTimer::singleShot(
        300, this, [this, folder] { Launch::StartProgram(ProgramPaths::ExecutablePath(), {folder}, FCurrentFolder); });
  } else {
    NavigateTo(folder);
  }
}

// Reuses the menu items after mnSpaRecent and adds more only when they run out. Entry 0 is left
// out and at most ten are shown.
void TFKivo::UpdateRecentMenu() {
  const QList<QAction*> items = mnOftenDir->actions();
  const int base = static_cast<int>(items.indexOf(mnSpaRecent));
  // Four entries give 3, so entries 1 to 3 are shown. An empty list gives -1, and the loop doesn't
  // run; the qMax below then still hides the items from just after the separator.
  const int shown = qMin(static_cast<int>(FRecent.Items.size()) - 1, 10);
  for (int i = 1; i <= shown; ++i) {
    const QString& caption = FRecent.Items[i];
    if (base + i < items.size()) {
      items[base + i]->setText(caption);
      items[base + i]->setVisible(true);
      continue;
    }
    auto* item = new QAction(caption, mnOftenDir);
    // Tag 0 keeps Shift in OftenDirClick from treating the item as a stored folder.
    SetMenuTag(item, 0);
    ConnectCommand(item, this, &TFKivo::OftenDirClick);
    mnOftenDir->addAction(item);
  }
  // Surplus items (the list shrank) are hidden rather than left pointing at old folders.
  for (int i = base + qMax(shown, 0) + 1; i < items.size(); ++i)
    items[i]->setVisible(false);
  mnSpaRecent->setVisible(FRecent.Items.size() > 1);
}

// For a shortcut the contents pane shows the target, or the shortcut file itself when it can't be
// resolved.
QString TFKivo::ShownPath(const QString& path) { return ResolvedOrSelf(path); }
