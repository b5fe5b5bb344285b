#include "mainwindow/UKivo.h"

#include "mainwindow/FolderMoniker.h"
#include "mainwindow/ListColoring.h"
#include "contents/KvContents.h"
#include "contents/KvExamine.h"
#include "core/KvInstance.h"
#include "core/StartupRoles.h"
#include "core/Useful_R.h"
#include "navigation/OftenDir.h"
#include "navigation/ShComboBox.h"
#include "platform/InstanceBus.h"
#include "platform/ProfileFile.h"
#include "platform/shell/ShellContextMenu.h"
#include "platform/shell/ShellListView.h"
#include "platform/shell/ShellNamespace.h"
#include "platform/shell/ShellTreeView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSplitter>

namespace {
const QString kMyComputer = QString::fromLatin1(ShellMoniker::MyComputer);
const QString kWindow = QStringLiteral("Window");
const QString kModeInfo = QStringLiteral("ModeInfo");
const QString kCustom = QStringLiteral("Custom");
const QString kFileList = QStringLiteral("FileList");
constexpr int kColumnWidths[] = {194, 86, 142, 116};

bool IsMoniker(const QString& path) { return ShellNamespace::IsMoniker(path); }
}  // namespace

TFKivo::TFKivo(const QStringList& arguments, QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Kivo"));
  setAttribute(Qt::WA_DeleteOnClose);
  resize(776, 536);
  FEndpoint = new BusEndpoint(kMainWindowClass, [this](const BusMessage& message) { return HandleBusMessage(message); },
                              this);
  FormCreate(arguments);
}

TFKivo::~TFKivo() { FormDestroy(); }

void TFKivo::FormCreate(const QStringList& arguments) {
  BuildMenus();
  BuildControls();
  CreateHelpers();
  InitState(arguments);
  BuildMoveMenu();
  // The list's first fill for the tree's initial node is no folder change.
  FStarting = true;
  LoadSettings();
  FStarting = false;
  if (!ShellListView1->IsLoading())
    ShellListView1ShListChange();
  ForceHandles(this);
}

void TFKivo::CreateHelpers() {
  FOftenDir = std::make_unique<TOftenDir>(mnOftenDir, [this](QAction* item) { OftenDirClick(item); });
  FExamine = std::make_unique<TKvExamine>();
  FContents = std::make_unique<TKvContents>(this, pnlCont);
  FContents->Examine = FExamine.get();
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
  qApp->installEventFilter(this);
  if (!arguments.isEmpty()) {
    const QString path = GetLongPath(arguments.first());
    if (QFileInfo::exists(path) || IsMoniker(path))
      FPendingPath = path;
  }
}

void TFKivo::FormDestroy() {
  if (FDestroyed)
    return;
  FDestroyed = true;
  qApp->removeEventFilter(this);
  ShellListView1->SetTileDrawer(nullptr);
  SaveSettings();
  StopSlideShow();
  FContents.reset();
  FExamine.reset();
  delete FEndpoint;
  FEndpoint = nullptr;
  NotifyHiddenInstance(KVC_RELOAD_SETTINGS);
}

void TFKivo::LoadSettings() {
  ProfileFile ini(GetIniPath());
  ini.Flush();
  QRect normal(124, 102, 776, 536);
  if (!OtherMainWindowVisible()) {
    normal.moveLeft(ini.ReadInteger(kWindow, QStringLiteral("Left"), 124));
    normal.moveTop(ini.ReadInteger(kWindow, QStringLiteral("Top"), 102));
  }
  const int width = ini.ReadInteger(kWindow, QStringLiteral("Width"), 776);
  const int height = ini.ReadInteger(kWindow, QStringLiteral("Height"), 536);
  normal.setSize(QSize(width > 0 ? width : 776, height > 0 ? height : 536));
  if (OtherMainWindowVisible())
    resize(normal.size());
  else
    setGeometry(normal);
  if (ini.ReadInteger(kWindow, QStringLiteral("State"), 0) == 2)
    setWindowState(windowState() | Qt::WindowMaximized);
  int treeWidth = ini.ReadInteger(kWindow, QStringLiteral("TreeWidth"), 200);
  if (treeWidth < 10)
    treeWidth = 200;
  FTreeWidth = treeWidth;
  FThumbHeight = ini.ReadInteger(kWindow, QStringLiteral("ThumbHeight"), 200);
  const int clientWidth = normal.width();
  splTree->setSizes({treeWidth, qMax(1, clientWidth - treeWidth - splTree->handleWidth())});

  for (int i = 0; i < 4; ++i)
    ShellListView1->SetColumnWidth(i, ini.ReadInteger(kFileList, QStringLiteral("ColumnsWidth%1").arg(i), kColumnWidths[i]));

  FModes.ToolBar0 = ini.ReadBool(kModeInfo, QStringLiteral("ToolBar0"), true);
  FModes.ToolBar1 = ini.ReadBool(kModeInfo, QStringLiteral("ToolBar1"), false);
  FModes.StatusBar0 = ini.ReadBool(kModeInfo, QStringLiteral("StatusBar0"), true);
  FModes.StatusBar1 = ini.ReadBool(kModeInfo, QStringLiteral("StatusBar1"), false);
  FModes.AddressBar = ini.ReadBool(kModeInfo, QStringLiteral("AddressBar"), true);
  FModes.ContentsView = ini.ReadBool(kModeInfo, QStringLiteral("InitContentsView"),
                                     ini.ReadBool(kModeInfo, QStringLiteral("ContentsView"), true));
  FModes.AutoCont = ini.ReadBool(kModeInfo, QStringLiteral("AutoCont"), false);
  FModes.Width0 = ini.ReadInteger(kModeInfo, QStringLiteral("Width0"), TWindowModes::kDefaultWidth0);
  FModes.Width1 = ini.ReadInteger(kModeInfo, QStringLiteral("Width1"), TWindowModes::kDefaultWidth1);
  FModes.Height0 = ini.ReadInteger(kModeInfo, QStringLiteral("Height"), TWindowModes::kDefaultHeight0);
  // The window is not laid out yet: the right-hand area is what the tree leaves.
  const int rightWidth = clientWidth - treeWidth - splTree->handleWidth();
  const int rightHeight = normal.height() - 120;
  FModes.CorrectSizes(rightWidth, rightHeight, clientWidth);

  const bool searchBar = ini.ReadBool(kCustom, QStringLiteral("ISearchBar"), false);
  const bool thumbView = ini.ReadBool(kCustom, QStringLiteral("ThumbView"), false);
  const bool toolCaption = ini.ReadBool(kCustom, QStringLiteral("ToolCaption"), true);
  const bool lastAccess = ini.ReadBool(kCustom, QStringLiteral("LastAccess"), true);
  QString initFolder = ini.ReadString(kCustom, QStringLiteral("InitFolder"), QString());
  QString lastFolder = ini.ReadString(kCustom, QStringLiteral("LastFolder"), QString());
  FContents->SetArchiveHeight(ini.ReadInteger(kCustom, QStringLiteral("ArcHeight"), 200));
  const int stored = ini.ReadInteger(kCustom, QStringLiteral("InitViewStyle"), ini.ReadInteger(kCustom, QStringLiteral("ViewStyle"), 3));
  ViewStyle style = stored >= 0 && stored <= 3 ? ViewStyle(stored) : ViewStyle::Details;
  if (!StyleBuilt(style))
    style = ViewStyle::Details;
  const WindowMode mode = TWindowModes::StoredMode(ini.ReadInteger(kCustom, QStringLiteral("WindowMode"), 1));

  const QString menuVisible = QStringLiteral("Menu.Visible");
  Command(QStringLiteral("mnFileCut"))->setVisible(ini.ReadBool(menuVisible, QStringLiteral("FileCut"), true));
  Command(QStringLiteral("mnReExt"))->setVisible(ini.ReadBool(menuVisible, QStringLiteral("ReExt"), true));
  Command(QStringLiteral("mnISearchBar"))->setVisible(ini.ReadBool(menuVisible, QStringLiteral("ISearchBar"), false));
  Command(QStringLiteral("mnThumbView"))->setVisible(ini.ReadBool(menuVisible, QStringLiteral("ThumbView"), false));
  Command(QStringLiteral("spSelectChange"))->setEnabled(ini.ReadBool(menuVisible, QStringLiteral("SelectChange"), true));

  LoadCustomSettings(ini);
  FContents->ReadSettings(ini);
  FExtColor.LoadFrom(ini);
  FExamine->ReadSettings(ini);
  FThumbDisable.LoadFrom(ini);
  FOftenDir->LoadFrom(ini);

  FRecent.LoadFrom(FExeDir + QStringLiteral("Recent.dat"));
  UpdateRecentMenu();

  if (lastFolder.startsWith(QStringLiteral("//")))
    lastFolder.clear();  // network paths are not reopened at start
  if (!QFileInfo(initFolder).isDir() && !IsMoniker(initFolder))
    initFolder = kMyComputer;
  QString start = initFolder;
  if (lastAccess && (QFileInfo(lastFolder).isDir() || IsMoniker(lastFolder)))
    start = lastFolder;
  if (!FPendingPath.isEmpty())
    start = FPendingPath;

  SetViewStyle(style);
  FUserViewStyle = style;
  SetWindowMode(mode);
  SetISearchBarVisible(searchBar);
  SetThumbView(thumbView);
  SetToolCaptions(toolCaption);
  NavigateTo(start);
  FPendingPath.clear();
  ShellTreeView1->ExpandSelected();
}

void TFKivo::LoadCustomSettings(const ProfileFile& ini) {
  FGrepExe = ini.ReadString(kCustom, QStringLiteral("GrepExe"), QString());
  FSlideTick = ini.ReadInteger(kCustom, QStringLiteral("SlideTick"), 3);
  if (FSlideTick <= 0)
    FSlideTick = 3;
  FBuildViewer = ini.ReadBool(kCustom, QStringLiteral("BuildViewer"), false);
  ShellListView1->SetShowFolderSize(ini.ReadBool(kCustom, QStringLiteral("ShowFolderSize"), false));
  Command(QStringLiteral("mnGrep"))->setEnabled(!FGrepExe.isEmpty());
  const QString thumbnail = QStringLiteral("Thumbnail");
  AutoThumbnail = ini.ReadBool(thumbnail, QStringLiteral("AutoThumbnail"), false);
  IncludeDir = ini.ReadBool(thumbnail, QStringLiteral("IncludeDir"), true);
  AutoImage = ini.ReadBool(thumbnail, QStringLiteral("AutoImage"), true);
  AutoText = ini.ReadBool(thumbnail, QStringLiteral("AutoText"), false);
  AutoMovie = ini.ReadBool(thumbnail, QStringLiteral("AutoMovie"), false);
  AutoHtml = ini.ReadBool(thumbnail, QStringLiteral("AutoHtml"), false);
  AutoViewStyle = ini.ReadInteger(thumbnail, QStringLiteral("AutoViewStyle"), 0) == 1 ? ViewStyle::Catalog
                                                                                     : ViewStyle::Thumbnails;
  Command(QStringLiteral("ppThumbDisable"))->setVisible(AutoThumbnail);
}

void TFKivo::SaveSettings() {
  SetWindowMode(WindowMode::Capture);
  FCurrentFolder = FolderMoniker(ShellTreeView1->Selected());
  ProfileFile ini(GetIniPath());
  {
    ProfileUpdate update(ini);
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    ini.WriteInteger(kWindow, QStringLiteral("Left"), normal.left());
    ini.WriteInteger(kWindow, QStringLiteral("Top"), normal.top());
    ini.WriteInteger(kWindow, QStringLiteral("Width"), normal.width());
    ini.WriteInteger(kWindow, QStringLiteral("Height"), normal.height());
    ini.WriteInteger(kWindow, QStringLiteral("State"), isMaximized() ? 2 : isMinimized() ? 1 : 0);
    // A tree on screen gives its width; a hidden one keeps the width it had.
    if (pnlTree->isVisible() && splTree->sizes().value(0) > 0)
      FTreeWidth = splTree->sizes().value(0);
    ini.WriteInteger(kWindow, QStringLiteral("TreeWidth"), FTreeWidth);
    ini.WriteInteger(kWindow, QStringLiteral("ThumbHeight"), FThumbHeight);
    if (ShellListView1->ColumnCount() == 4)
      for (int i = 0; i < 4; ++i)
        ini.WriteInteger(kFileList, QStringLiteral("ColumnsWidth%1").arg(i), ShellListView1->ColumnWidth(i));
    ini.WriteBool(kModeInfo, QStringLiteral("ToolBar0"), FModes.ToolBar0);
    ini.WriteBool(kModeInfo, QStringLiteral("ToolBar1"), FModes.ToolBar1);
    ini.WriteBool(kModeInfo, QStringLiteral("StatusBar0"), FModes.StatusBar0);
    ini.WriteBool(kModeInfo, QStringLiteral("StatusBar1"), FModes.StatusBar1);
    ini.WriteBool(kModeInfo, QStringLiteral("AddressBar"), FModes.AddressBar);
    ini.WriteBool(kModeInfo, QStringLiteral("ContentsView"), FModes.ContentsView);
    ini.WriteBool(kModeInfo, QStringLiteral("AutoCont"), FModes.AutoCont);
    ini.WriteInteger(kModeInfo, QStringLiteral("Width0"), FModes.Width0);
    ini.WriteInteger(kModeInfo, QStringLiteral("Width1"), FModes.Width1);
    ini.WriteInteger(kModeInfo, QStringLiteral("Height"), FModes.Height0);
    ini.WriteBool(kCustom, QStringLiteral("ISearchBar"), Command(QStringLiteral("mnISearchBar"))->isChecked());
    ini.WriteBool(kCustom, QStringLiteral("ThumbView"), Command(QStringLiteral("mnThumbView"))->isChecked());
    ini.WriteBool(kCustom, QStringLiteral("ToolCaption"), Command(QStringLiteral("mnToolCaption"))->isChecked());
    ini.WriteString(kCustom, QStringLiteral("LastFolder"), FCurrentFolder);
    ini.WriteInteger(kCustom, QStringLiteral("ArcHeight"), FContents->ArchiveHeight());
    ini.WriteInteger(kCustom, QStringLiteral("ViewStyle"), int(FUserViewStyle));
    ini.WriteInteger(kCustom, QStringLiteral("WindowMode"), int(FModes.Mode));
  }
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
  if (QFileInfo(path).isFile()) {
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
    QObject::disconnect(*connection);
    focusFile();
  });
}

bool TFKivo::OtherMainWindowVisible() const {
  const QString own = FEndpoint ? FEndpoint->id() : QString();
  for (const BusWindow& other : InstanceBus::Windows())
    if (other.className == kMainWindowClass && other.visible && other.id != own)
      return true;
  return false;
}

qint64 TFKivo::HandleBusMessage(const BusMessage& message) {
  switch (message.message) {
    case WM_KVCOMMAND:
      WMKvCommand(static_cast<int>(message.wParam));
      break;
    case kBusCopyData:
      WMCopyData(message);
      break;
    case kBusActivate:
      raise();
      activateWindow();
      break;
    case kBusClose:
      close();
      break;
    default:
      break;
  }
  return 0;
}

void TFKivo::WMKvCommand(int code) {
  switch (code) {
    case KVC_RELOAD_THUMBDISABLE:
      FThumbDisable.Reload(GetIniPath());
      break;
    case KVC_RELOAD_OFTENDIR:
      FOftenDir->Reload(GetIniPath());
      break;
    case KVC_RELOAD_SETTINGS:
      LoadSettings();
      break;
    case KVC_SHOW:
      show();
      raise();
      activateWindow();
      break;
    case KVC_OPEN_PENDING:
      NavigateTo(FPendingPath);
      FPendingPath.clear();
      break;
    default:
      break;
  }
}

void TFKivo::WMCopyData(const BusMessage& message) {
  QString path;
  if (!message.CopyString(&path))
    return;
  try {
    if (message.copyKind == KVCD_OPEN_DEFERRED) {
      FPendingPath = path;
      QMetaObject::invokeMethod(this, [this] { WMKvCommand(KVC_OPEN_PENDING); }, Qt::QueuedConnection);
    } else if (message.copyKind == KVCD_OPEN_NOW) {
      NavigateTo(path);
    }
  } catch (...) {
    // A failing hand-over must not take the receiving window down.
  }
}

void TFKivo::FormShow() {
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
  if (FEndpoint && !isVisible())
    FEndpoint->SetVisible(false);
}

void TFKivo::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && FEndpoint)
    FEndpoint->Activated();
}

void TFKivo::closeEvent(QCloseEvent* event) {
  FContents->ShowFile(QString());
  QMainWindow::closeEvent(event);
}

bool TFKivo::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType() ||
      static_cast<QWidget*>(watched)->window() != this)
    return QMainWindow::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (FormKeyDown(key, static_cast<QWidget*>(watched)))
    return true;
  if (ShellListView1->CurrentView() && watched == ShellListView1->CurrentView() && ShellListView1KeyDown(key))
    return true;
  return QMainWindow::eventFilter(watched, event);
}
