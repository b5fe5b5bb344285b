/*
 * Carries the explorer window through its life and connects it to the settings file and to other
 * running instances. Construction builds the menus and controls, hands them to the helper objects,
 * connects the list's signals and then loads the settings, which ends by navigating to a start
 * folder. Messages from other instances enter through the bus endpoint and become commands or
 * paths to open. Teardown saves the settings while widgets and helpers still exist, then frees the
 * helpers. FPendingPath carries a requested path between these stages, and flags such as FStarting
 * and FDestroyed mark them.
 */
#include "mainwindow/UKivo.h"

#include "mainwindow/FolderMoniker.h"
#include "mainwindow/KivoSettings.h"
#include "mainwindow/ListColoring.h"
#include "mainwindow/SlideShow.h"
#include "contents/KvContents.h"
#include "mainwindow/ArchivePanelFactory.h"
#include "contents/KvExamine.h"
#include "core/KvInstance.h"
#include "core/StartupRoles.h"
#include "core/Useful_R.h"
#include "navigation/ISearch.h"
#include "navigation/Kv_Popup.h"
#include "navigation/OftenDir.h"
#include "navigation/ShComboBox.h"
#include "platform/FileName.h"
#include "platform/FileManagerService.h"
#include "platform/HotKey.h"
#include "platform/Launch.h"
#include "platform/ProgramPaths.h"
#include "platform/InstanceBus.h"
#include "platform/ProfileFile.h"
#include "platform/shell/ShellContextMenu.h"
#include "platform/shell/ShellListView.h"
#include "platform/shell/ShellNamespace.h"
#include "platform/shell/ShellTreeView.h"
#include "thumbnails/KvCatalog.h"
#include "thumbnails/KvShellIcon.h"
#include "thumbnails/KvThumbnail.h"
#include "thumbnails/ThumbBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSplitter>

namespace {
const QString kMyComputer = QString::fromLatin1(ShellMoniker::MyComputer);

bool IsMoniker(const QString& path) { return ShellNamespace::IsMoniker(path); }
}  // namespace

TFKivo::TFKivo(const QStringList& arguments, QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Kivo"));
  setAttribute(Qt::WA_DeleteOnClose);
  FSlideShow = std::make_unique<TSlideShow>([this] { return SlideStep(); });
  // Must exist before FormCreate: LoadSettings looks for other visible main windows and leaves
  // this one out by its endpoint's id.
  FEndpoint = new BusEndpoint(
      kMainWindowClass, [this](const BusMessage& message) { return HandleBusMessage(message); }, this);
  FormCreate(arguments);
}

// The child widgets are still alive here, since QObject deletes them after this body; FormDestroy
// reads the tree and the list.
TFKivo::~TFKivo() { FormDestroy(); }

bool TFKivo::SlideShowRunning() const { return FSlideShow->IsRunning(); }

void TFKivo::FormCreate(const QStringList& arguments) {
  // The order matters: CreateHelpers takes actions, menus and widgets from the first two calls,
  // and InitState connects the list's signals and sets FPendingPath before LoadSettings navigates.
  BuildMenus();
  BuildControls();
  CreateHelpers();
  InitState(arguments);
  BuildMoveMenu();
  // The list's first fill for the tree's initial node is no folder change.
  FStarting = true;
  LoadSettings();
  FStarting = false;
  // A list that finished filling during LoadSettings gets its change handled now, with FStarting
  // off; one still loading is left to its own signal.
  if (!ShellListView1->IsLoading())
    ShellListView1ShListChange();
  ForceHandles(this);
}

// The helpers are handed raw pointers to one another: FContents and FThumbMaker get FExamine,
// FCatalog gets FThumbMaker, FShellIcon gets FCatalog. Each is made before its user, and
// FormDestroy frees the users first.
void TFKivo::CreateHelpers() {
  FOftenDir = std::make_unique<TOftenDir>(mnOftenDir, [this](QAction* item) { OftenDirClick(item); });
  FLancher = std::make_unique<TLanchMenu>(Menu(QStringLiteral("mnLancher")), Command("mnLancher"));
  FExamine = std::make_unique<TKvExamine>();
  FContents = std::make_unique<TKvContents>(this, pnlCont);
  FContents->Examine = FExamine.get();
  FThumbMaker = std::make_unique<TKvThumbnail>();
  FThumbMaker->Examine = FExamine.get();
  FCatalog = std::make_unique<TKvCatalog>();
  FCatalog->Maker = FThumbMaker.get();
  FShellIcon = std::make_unique<TKvShellIcon>(FCatalog.get());
  FShellIcon->Colors = [this](ShellListView* view, int index) { return FColoring->TextColor(view, index); };
  FShellIcon->Attach(ShellListView1);
  QAction* save = Command(QStringLiteral("mnSave"));
  QAction* saveAs = Command(QStringLiteral("mnSaveAs"));
  QAction* print = Command(QStringLiteral("mnPrint"));
  // Nothing is shown yet; the controller enables them for its viewer.
  for (QAction* item : {save, saveAs, print})
    item->setEnabled(false);
  FContents->SetSaveItem(save);
  FContents->SetSaveAsItem(saveAs);
  FContents->SetPrintItem(print);
  FContents->ViewerMenu = Menu(QStringLiteral("mnContents"));
  FContents->StatusPanel = StatusBar1->findChild<QLabel*>(QStringLiteral("StatusPanel5"));
  FContents->ToolBar = ToolBar1;
  FContents->ToolImages = &TFKivo::ToolImage;
  FContents->ArchivePanelFactory = MakeArchivePanel;
  ServeFileManagerRequests();
}

void TFKivo::InitState(const QStringList& arguments) {
  FExeDir = GetExeDir();
  setFont(QApplication::font());
  connect(ShellListView1, &ShellListView::OnFocusChange, this, &TFKivo::ShellListView1FocusChange);
  connect(ShellListView1, &ShellListView::OnShListChange, this, &TFKivo::ShellListView1ShListChange);
  connect(ShellListView1, &ShellListView::OnShSelChange, this, &TFKivo::ShellListView1ShSelChange);
  connect(ShellListView1, &ShellListView::OnShExecute, this, &TFKivo::ShellListView1ShExecute);
  connect(ShellListView1, &ShellListView::ContextMenuWithoutSelection, this,
          [this](const QPoint& at) { PopupMenu1->popup(at); });
  connect(ShComboBox1, &TShComboBox::OnExecEnter, this, &TFKivo::ShComboBox1ExecEnter);
  // Sizes are taken when the user drags, while the panes are on screen: by
  // the time the settings are written the window is gone from it.
  connect(splTree, &QSplitter::splitterMoved, this, [this] {
    // A hidden pane has size 0 in the splitter, which must not replace the remembered width.
    if (pnlTree->isVisible())
      FTreeWidth = splTree->sizes().value(0);
  });
  connect(splList, &QSplitter::splitterMoved, this, [this] {
    if (ListAligned(FModes.Mode))
      FModes.KeepListExtent(FModes.Mode, ListExtent());
  });
  // Installed on the application so that key presses reach eventFilter whichever child has the
  // focus; FormDestroy takes it out again.
  qApp->installEventFilter(this);
  if (!arguments.isEmpty()) {
    const QString path = GetLongPath(arguments.first());
    // An argument that names nothing is dropped here, so LoadSettings falls back to the stored
    // folders.
    if (QFileInfo::exists(path) || IsMoniker(path))
      FPendingPath = path;
  }
}

void TFKivo::FormDestroy() {
  if (FDestroyed)
    return;
  FDestroyed = true;
  FFileManager.reset();
  qApp->removeEventFilter(this);
  ShellListView1->SetTileDrawer(nullptr);
  // Has to run before the resets below, as it asks FContents for the archive height and the list
  // for its column widths.
  SaveSettings();
  SetHotKey(0);
  StopSlideShow();
  FLancher.reset();
  delete FISearchBar;
  FISearchBar = nullptr;
  FContents.reset();
  FShellIcon.reset();
  FCatalog.reset();
  FThumbMaker.reset();
  FExamine.reset();
  delete FEndpoint;
  FEndpoint = nullptr;
  // Sent after SaveSettings, so an instance that answers with LoadSettings reads the values just
  // written.
  NotifyHiddenInstance(KVC_RELOAD_SETTINGS);
}

void TFKivo::LoadSettings() {
  ProfileFile ini(GetIniPath());
  ini.Flush();
  TKivoSettings settings;
  settings.Load(ini);
  // Beside another visible main window only the stored size is used; the position stays the one
  // this window already has, so the two do not cover each other exactly by way of the settings.
  const bool placed = !OtherMainWindowVisible();
  if (!placed) {
    // The system's default position, as for a window that was never placed.
    settings.Left = geometry().left();
    settings.Top = geometry().top();
  }
  const QScreen* area = QGuiApplication::screenAt(QPoint(settings.Left, settings.Top));
  // The stored corner may lie on no screen, for instance after a monitor was unplugged.
  if (!area)
    area = QGuiApplication::primaryScreen();
  if (area)
    settings.FitTo(area->availableGeometry());
  const QRect normal(settings.Left, settings.Top, settings.Width, settings.Height);
  if (placed)
    setGeometry(normal);
  else
    resize(normal.size());
  // SaveSettings also writes 1 for a minimized window; that value is not acted on, so such a
  // window opens at its normal size.
  if (settings.State == 2)
    setWindowState(windowState() | Qt::WindowMaximized);
  FTreeWidth = settings.TreeWidth;
  FThumbHeight = settings.ThumbHeight;
  const int clientWidth = normal.width();
  // With a width of 1000, a tree of 200 and a handle of 5, the right side gets 795. A tree wider
  // than the window still leaves it 1.
  splTree->setSizes({FTreeWidth, qMax(1, clientWidth - FTreeWidth - splTree->handleWidth())});
  for (int i = 0; i < int(settings.ColumnsWidth.size()); ++i)
    ShellListView1->SetColumnWidth(i, settings.ColumnsWidth[i]);

  // The stored sizes replace the current ones, but the mode in force stays recorded until
  // SetWindowMode below switches to the stored one.
  const WindowMode live = FModes.Mode;
  FModes = settings.Modes;
  FModes.Mode = live;
  // The window is not laid out yet: the right-hand area is what the tree leaves.
  const int rightWidth = clientWidth - FTreeWidth - splTree->handleWidth();
  const int rightHeight = normal.height() - 120;
  FModes.CorrectSizes(rightWidth, rightHeight, clientWidth);

  FContents->SetArchiveHeight(settings.ArcHeight);
  Command("mnFileCut")->setVisible(settings.ShowFileCut);
  Command("mnReExt")->setVisible(settings.ShowReExt);
  Command("mnISearchBar")->setVisible(settings.ShowISearchBar);
  Command("mnThumbView")->setVisible(settings.ShowThumbView);
  Command("spSelectChange")->setEnabled(settings.SelectChange);

  ApplyCustomSettings(settings);
  FContents->ReadSettings(ini);
  FExtColor.LoadFrom(ini);
  FExamine->ReadSettings(ini);
  ReadThumbBoxSettings(ini);
  FAutoThumbnail.ReadSettings(ini);
  FThumbMaker->ReadSettings(ini);
  FCatalog->ReadSettings(ini);
  FShellIcon->ReadSettings(ini);
  FThumbDisable.LoadFrom(ini);
  FOftenDir->LoadFrom(ini);
  FLancher->LoadFrom(ini);

  FRecent.LoadFrom(FExeDir + QStringLiteral("Recent.dat"));
  UpdateRecentMenu();
  // Only a window that started hidden holds the hot key.
  if (!ShowMainWindowFlag())
    SetHotKey(quint32(ini.ReadInteger(QStringLiteral("System"), QStringLiteral("HotKey"), 0)));

  QString lastFolder = settings.LastFolder;
  QString initFolder = settings.InitFolder;
  if (lastFolder.startsWith(QStringLiteral("//")))
    lastFolder.clear();  // network paths are not reopened at start
  if (!QFileInfo(initFolder).isDir() && !IsMoniker(initFolder))
    initFolder = kMyComputer;
  // Later choices override earlier ones: the initial folder, then the last folder if LastAccess is
  // set and it is still a directory or moniker, then a path asked for from outside.
  QString start = initFolder;
  if (settings.LastAccess && (QFileInfo(lastFolder).isDir() || IsMoniker(lastFolder)))
    start = lastFolder;
  if (!FPendingPath.isEmpty())
    start = FPendingPath;

  const ViewStyle style = StyleBuilt(settings.Style) ? settings.Style : ViewStyle::Details;
  SetViewStyle(style);
  // This is the style SaveSettings writes, not FViewStyle.
  FUserViewStyle = style;
  SetWindowMode(settings.Mode);
  SetISearchBarVisible(settings.ISearchBar);
  SetThumbView(settings.ThumbView);
  SetToolCaptions(settings.ToolCaption);
  NavigateTo(start);
  // Used up: a later LoadSettings on a reload command must not open it again.
  FPendingPath.clear();
  ShellTreeView1->ExpandSelected();
}

void TFKivo::LoadCustomSettings(const ProfileFile& ini) {
  TKivoSettings settings;
  settings.LoadCustom(ini);
  ApplyCustomSettings(settings);
}

// Touches neither geometry, window mode nor folder, so it can be run again on an open window.
void TFKivo::ApplyCustomSettings(const TKivoSettings& settings) {
  FGrepExe = settings.GrepExe;
  FSlideTick = settings.SlideTick;
  FBuildViewer = settings.BuildViewer;
  ShellListView1->SetShowFolderSize(settings.ShowFolderSize);
  Command("mnGrep")->setEnabled(!FGrepExe.isEmpty());
  AutoThumbnail = settings.AutoThumbnail;
  FAutoViewStyle = settings.AutoViewStyle;
  Command("ppThumbDisable")->setVisible(AutoThumbnail);
}

void TFKivo::SaveSettings() {
  SetWindowMode(WindowMode::Capture);
  FCurrentFolder = FolderMoniker(ShellTreeView1->Selected());
  ProfileFile ini(GetIniPath());
  TKivoSettings settings;
  settings.Load(ini);  // what the list cannot tell (its columns when it has other ones)
  // For a maximized window this is the rectangle it returns to, so the maximized size is not
  // stored as the normal one.
  const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
  settings.Left = normal.left();
  settings.Top = normal.top();
  settings.Width = normal.width();
  settings.Height = normal.height();
  settings.State = isMaximized() ? 2 : isMinimized() ? 1 : 0;
  settings.TreeWidth = FTreeWidth;
  settings.ThumbHeight = FThumbHeight;
  if (ShellListView1->ColumnCount() == int(settings.ColumnsWidth.size()))
    for (int i = 0; i < int(settings.ColumnsWidth.size()); ++i)
      settings.ColumnsWidth[i] = ShellListView1->ColumnWidth(i);
  settings.Modes = FModes;
  settings.ISearchBar = Command("mnISearchBar")->isChecked();
  settings.ThumbView = Command("mnThumbView")->isChecked();
  settings.ToolCaption = Command("mnToolCaption")->isChecked();
  settings.LastFolder = FCurrentFolder;
  settings.ArcHeight = FContents->ArchiveHeight();
  settings.Style = FUserViewStyle;
  settings.Mode = FModes.Mode;
  settings.Save(ini);
  FRecent.SaveTo(FExeDir + QStringLiteral("Recent.dat"));
}

QString TFKivo::FolderMoniker(QTreeWidgetItem* node) const {
  if (!node)
    return QString();
  TFolderNode info;
  info.path = ShellTreeView::NodePath(node);
  info.moniker = ShellTreeView::NodeMoniker(node);
  info.level = ShellTreeView::NodeLevel(node);
  QTreeWidgetItem* ancestor = node;
  // From level 4 the walk climbs three parents to level 1. A node at level 0 skips the loop and
  // fails the test below, which leaves the ancestor fields at their defaults.
  while (ancestor && ShellTreeView::NodeLevel(ancestor) > 1)
    ancestor = ShellTreeView::NodeParent(ancestor);
  if (ancestor && ShellTreeView::NodeLevel(ancestor) == 1) {
    info.ancestorKind = ShellTreeView::NodeKind(ancestor);
    info.ancestorPath = ShellTreeView::NodePath(ancestor);
  }
  return TFolderMoniker::Of(info, ShellNamespace::DesktopPath());
}

void TFKivo::NavigateTo(const QString& path) {
  QString file;
  QString folder = path;
  // A FIFO, a device or a socket is shown in its folder like a file.
  if (FileName::Exists(path) && !FileName::IsFolder(path)) {
    file = path;
    folder = QFileInfo(path).absolutePath();
  }
  if (folder.isEmpty() || !ShellTreeView1->NavigateTo(folder)) {
    ShellTreeView1->Refresh();
    return;  // a folder that cannot be reached leaves the window where it was
  }
  ShellTreeView1->scrollToItem(ShellTreeView1->Selected());
  if (file.isEmpty())
    return;
  // Takes the path by value because it may run after NavigateTo has returned. A file that the list
  // does not contain leaves selection and focus alone.
  const auto focusFile = [this, file] {
    const int index = ShellListView1->IndexOfPath(file, Qt::CaseInsensitive);
    if (index < 0)
      return;
    ShellListView1->ClearSelection();
    ShellListView1->SetSelected(index, true);
    ShellListView1->SetFocused(index);
    ShellListView1->MakeVisible(index);
    ShellListView1FocusChange(index);
  };
  if (!ShellListView1->IsLoading()) {
    focusFile();
    return;
  }
  // The list fills in the background: focus the file once it is in.
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = connect(ShellListView1, &ShellListView::OnShListChange, this, [connection, focusFile] {
    // One shot: later fills must not pull the focus back to this file. The handle is shared
    // because connect returns it only after the lambda has been built.
    QObject::disconnect(*connection);
    focusFile();
  });
}

// Hidden instances do not count, so a window opened while one merely waits in the background still
// takes its stored position.
bool TFKivo::OtherMainWindowVisible() const {
  const QString own = FEndpoint ? FEndpoint->id() : QString();
  for (const BusWindow& other : InstanceBus::Windows())
    if (other.className == kMainWindowClass && other.visible && other.id != own)
      return true;
  return false;
}

// The answer is 0 for every message, unknown ones included, so it tells the sender nothing about
// the outcome.
qint64 TFKivo::HandleBusMessage(const BusMessage& message) {
  switch (message.message) {
    case WM_KVCOMMAND: WMKvCommand(static_cast<int>(message.wParam)); break;
    case kBusCopyData: WMCopyData(message); break;
    case kBusActivate:
      raise();
      activateWindow();
      break;
    case kBusClose: close(); break;
    default: break;
  }
  return 0;
}

void TFKivo::WMKvCommand(int code) {
  switch (code) {
    case KVC_RELOAD_THUMBDISABLE: FThumbDisable.Reload(GetIniPath()); break;
    case KVC_RELOAD_OFTENDIR: FOftenDir->Reload(GetIniPath()); break;
    case KVC_RELOAD_SETTINGS: LoadSettings(); break;
    case KVC_SHOW:
      show();
      raise();
      activateWindow();
      break;
    case KVC_OPEN_PENDING:
      NavigateTo(FPendingPath);
      FPendingPath.clear();
      break;
    default: break;
  }
}

void TFKivo::WMCopyData(const BusMessage& message) {
  QString path;
  if (!message.CopyString(&path))
    return;
  try {
    if (message.copyKind == KVCD_OPEN_DEFERRED) {
      // The queued call lets this handler return before navigation starts; the path waits in
      // FPendingPath until then.
      FPendingPath = path;
      QMetaObject::invokeMethod(
          this, [this] { WMKvCommand(KVC_OPEN_PENDING); }, Qt::QueuedConnection);
    } else if (message.copyKind == KVCD_OPEN_NOW) {
      NavigateTo(path);
    }
  } catch (const std::exception& error) {
    // A failing hand-over must not take the receiving window down.
    qWarning("hand-over of %s failed: %s", qPrintable(path), error.what());
  }
}

void TFKivo::SetHotKey(quint32 value) {
  // Made on first use and then kept, so the Pressed handler is connected once however often the
  // key changes.
  if (!FHotKeyGrab) {
    FHotKeyGrab = std::make_unique<HotKey>();
    connect(FHotKeyGrab.get(), &HotKey::Pressed, this, [this] {
      // show() reaches FormShow through showEvent, which releases the key before the next instance
      // is started below.
      show();
      raise();
      activateWindow();
      // The next hidden window stands ready for the next press.
      Launch::StartProgram(ProgramPaths::ExecutablePath(), {QStringLiteral("/SILENT")});
    });
  }
  FHotKey = value;
  if (value > 0)
    FHotKeyGrab->Register(value);
  else
    FHotKeyGrab->Unregister();
}

void TFKivo::FormShow() {
  SetHotKey(0);  // a shown window never holds the hot key
  // Show events come again when the window is hidden and reshown; applying the stored sizes each
  // time would undo what the user has dragged since.
  if (!FShownOnce) {
    FShownOnce = true;
    ApplyStoredSizes();
  }
  if (FEndpoint) {
    FEndpoint->SetVisible(true);
    FEndpoint->Activated();
  }
  if (pnlTree->isVisible())
    ShellTreeView1->setFocus();
}

void TFKivo::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  FormShow();
}

void TFKivo::hideEvent(QHideEvent* event) {
  QMainWindow::hideEvent(event);
  // Minimizing also sends a hide event, but isVisible() stays true then, so a minimized window
  // still counts as visible to other instances.
  if (FEndpoint && !isVisible())
    FEndpoint->SetVisible(false);
}

void TFKivo::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // ActivationChange comes on losing activation too; only gaining it is reported.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && FEndpoint)
    FEndpoint->Activated();
}

void TFKivo::closeEvent(QCloseEvent* event) {
  FContents->ShowFile(QString());
  QMainWindow::closeEvent(event);
}

bool TFKivo::eventFilter(QObject* watched, QEvent* event) {
  // The filter sees the events of the whole application. The widget test must precede the cast,
  // and the window test leaves keys typed in dialogs and other top-level windows alone.
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != this)
    return QMainWindow::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  // The window's own keys come before the list's; a key that neither takes goes on to its widget.
  if (FormKeyDown(key, static_cast<QWidget*>(watched)))
    return true;
  if (ShellListView1->CurrentView() && watched == ShellListView1->CurrentView() && ShellListView1KeyDown(key))
    return true;
  return QMainWindow::eventFilter(watched, event);
}
