#include "UKivo.h"

#include "core/KvInstance.h"
#include "core/Useful_R.h"
#include "platform/InstanceBus.h"
#include "platform/ProfileFile.h"

#include <QFileInfo>

namespace {
const QString kMyComputer = QStringLiteral("::{20D04FE0-3AEA-1069-A2D8-08002B30309D}");

bool IsMoniker(const QString& path) { return path.startsWith(QStringLiteral("::{")); }
}  // namespace

TFKivo::TFKivo(const QStringList& arguments, QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Kivo"));
  setAttribute(Qt::WA_DeleteOnClose);
  FEndpoint = new BusEndpoint(kMainWindowClass, [this](const BusMessage& message) { return HandleBusMessage(message); },
                              this);
  FormCreate(arguments);
}

TFKivo::~TFKivo() { FormDestroy(); }

void TFKivo::FormCreate(const QStringList& arguments) {
  FExeDir = GetExeDir();
  if (!arguments.isEmpty()) {
    const QString path = GetLongPath(arguments.first());
    if (QFileInfo::exists(path) || IsMoniker(path))
      FPendingPath = path;
  }
  LoadSettings();
  ForceHandles(this);
}

void TFKivo::FormDestroy() {
  if (FDestroyed)
    return;
  FDestroyed = true;
  SaveSettings();
  delete FEndpoint;
  FEndpoint = nullptr;
  NotifyHiddenInstance(KVC_RELOAD_SETTINGS);
}

void TFKivo::LoadSettings() {
  ProfileFile ini(GetIniPath());
  ini.Flush();
  const QString window = QStringLiteral("Window");
  QRect normal(124, 102, 776, 536);
  if (!OtherMainWindowVisible()) {
    normal.moveLeft(ini.ReadInteger(window, QStringLiteral("Left"), 124));
    normal.moveTop(ini.ReadInteger(window, QStringLiteral("Top"), 102));
  }
  const int width = ini.ReadInteger(window, QStringLiteral("Width"), 776);
  const int height = ini.ReadInteger(window, QStringLiteral("Height"), 536);
  normal.setSize(QSize(width > 0 ? width : 776, height > 0 ? height : 536));
  if (OtherMainWindowVisible())
    resize(normal.size());
  else
    setGeometry(normal);
  if (ini.ReadInteger(window, QStringLiteral("State"), 0) == 2)
    setWindowState(windowState() | Qt::WindowMaximized);

  const QString custom = QStringLiteral("Custom");
  const bool lastAccess = ini.ReadBool(custom, QStringLiteral("LastAccess"), true);
  QString initFolder = ini.ReadString(custom, QStringLiteral("InitFolder"), QString());
  QString lastFolder = ini.ReadString(custom, QStringLiteral("LastFolder"), QString());
  if (lastFolder.startsWith(QStringLiteral("//")))
    lastFolder.clear();  // network paths are not reopened at start
  if (!QFileInfo(initFolder).isDir() && !IsMoniker(initFolder))
    initFolder = kMyComputer;
  QString start = initFolder;
  if (lastAccess && (QFileInfo(lastFolder).isDir() || IsMoniker(lastFolder)))
    start = lastFolder;
  if (!FPendingPath.isEmpty())
    start = FPendingPath;
  NavigateTo(start);
  FPendingPath.clear();
}

void TFKivo::SaveSettings() {
  ProfileFile ini(GetIniPath());
  ProfileUpdate update(ini);
  const QString window = QStringLiteral("Window");
  const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
  ini.WriteInteger(window, QStringLiteral("Left"), normal.left());
  ini.WriteInteger(window, QStringLiteral("Top"), normal.top());
  ini.WriteInteger(window, QStringLiteral("Width"), normal.width());
  ini.WriteInteger(window, QStringLiteral("Height"), normal.height());
  ini.WriteInteger(window, QStringLiteral("State"), isMaximized() ? 2 : isMinimized() ? 1 : 0);
  ini.WriteString(QStringLiteral("Custom"), QStringLiteral("LastFolder"), FCurrentFolder);
}

void TFKivo::NavigateTo(const QString& path) {
  if (QFileInfo(path).isFile()) {
    FFocusedFile = path;
    FCurrentFolder = QFileInfo(path).absolutePath();
  } else if (QFileInfo(path).isDir() || IsMoniker(path)) {
    FFocusedFile.clear();
    FCurrentFolder = path;
  } else {
    return;  // a start folder that cannot be reached leaves the window where it was
  }
  Q_EMIT Navigated(FCurrentFolder);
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
  if (FEndpoint) {
    FEndpoint->SetVisible(true);
    FEndpoint->Activated();
  }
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
