/*
 * Picks what a start of the program does from its arguments and runs it. RunStartup asks
 * ChooseRole for a role, sets the message box title and calls the matching runner, or goes on to
 * RunMainStart. The main start first tries to pass the request to a resident hidden window; unless
 * "/CLOSE" or "/SILENT" ends it there, it creates a main window and runs the event loop until that
 * window is destroyed.
 */
#include "StartupRoles.h"

#include "KvInstance.h"
#include "Useful_R.h"
#include "platform/Prompt.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

namespace {
bool g_showMainWindow = true;

constexpr StartupSwitch kSwitches[] = {
    {1, "/STATION", StartupRole::Station},
    {1, "/STARTUP", StartupRole::Startup},
    {1, "/CR_CPLINK", StartupRole::CreateControlPanelLinks},
    {1, "/CR_HTML", StartupRole::CreateHtmlTemplate},
    {1, "/CR_ISEARCH", StartupRole::CreateSearchList},
    {2, "/VIEWER", StartupRole::Viewer},
    {2, "/CATALOG", StartupRole::Catalog},
};
}  // namespace

bool ShowMainWindowFlag() { return g_showMainWindow; }
void SetShowMainWindowFlag(bool show) { g_showMainWindow = show; }

// count must not be null. The array is static, so the caller never frees it.
const StartupSwitch* StartupSwitches(int* count) {
  *count = static_cast<int>(std::size(kSwitches));
  return kSwitches;
}

StartupRole ChooseRole(const QStringList& arguments) {
  if (arguments.isEmpty())
    return StartupRole::Main;
  // Both the count and the exact, case-sensitive name must fit: "/VIEWER" without a file has size
  // 1, not 2, and so starts Main.
  for (const StartupSwitch& entry : kSwitches)
    if (arguments.size() == entry.argumentCount && arguments.first() == QLatin1String(entry.name))
      return entry.role;
  return StartupRole::Main;
}

int RunStartup(const QStringList& arguments, const StartupRunners& runners) {
  const StartupRole role = ChooseRole(arguments);
  // Message boxes carry the title; window captions stay exactly as each
  // window sets them (an application display name would be appended).
  Prompt::SetApplicationTitle(role == StartupRole::Viewer ? QStringLiteral("画像ビューワー") : QStringLiteral("Kivo"));
  // The enum value is the index, so a new role also needs a larger roles array.
  const auto& runner = runners.roles[static_cast<int>(role)];
  if (role != StartupRole::Main && runner) {
    QStringList normalised = arguments;
    if (normalised.size() == 2)
      normalised[1] = GetLongPath(normalised[1]);
    runner(normalised);
    return 0;
  }
  return RunMainStart(arguments, runners);
}

int RunMainStart(const QStringList& arguments, const StartupRunners& runners) {
  const QString first = arguments.isEmpty() ? QString() : arguments.first();
  bool show = true;
  const BusWindow hidden = FindHiddenInstance();
  if (!hidden.isNull()) {
    if (first == QStringLiteral("/CLOSE")) {
      BusMessage close;
      close.message = kBusClose;
      if (!InstanceBus::Send(hidden, close))
        InstanceBus::Forget(hidden);
      return 0;
    }
    if (first == QStringLiteral("/SILENT"))
      return 0;
    bool answered = true;
    if (!first.isEmpty()) {
      const QString path = GetLongPath(first);
      if (QFileInfo::exists(path))
        answered = InstanceBus::Send(hidden, BusMessage::CopyData(KVCD_OPEN_NOW, path));
    }
    BusMessage activate;
    activate.message = kBusActivate;
    // The chain stops at the first failed send, so KVC_SHOW goes out only after the activation was
    // delivered.
    answered = answered && InstanceBus::Send(hidden, activate) && InstanceBus::Send(hidden, KvCommand(KVC_SHOW));
    // A resident window that no longer answers is forgotten and this start shows its own.
    if (!answered)
      InstanceBus::Forget(hidden);
    show = !answered;  // otherwise this process becomes the next resident instance
  } else {
    show = first != QStringLiteral("/SILENT");
  }
  // Closing the last visible window must not end a resident process; only the destroyed signal
  // connected below quits.
  QApplication::setQuitOnLastWindowClosed(false);
  SetShowMainWindowFlag(show);
  QPointer<QWidget> window = runners.createMainWindow ? runners.createMainWindow(arguments, show) : nullptr;
  if (!window)
    return 0;
  QObject::connect(window, &QObject::destroyed, qApp, &QCoreApplication::quit);
  QApplication::exec();
  // The QPointer is null if the window is already gone, and deleting null does nothing.
  delete window.data();
  return 0;
}
