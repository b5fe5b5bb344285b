// The explorer window's stand-ins for the shell's own windows: other
// programs' "show in folder" and "show properties" requests reach the window
// that holds the service, which comes to the front at the asked place; the
// find-files window searches from the current folder.

#include "mainwindow/UKivo.h"

#include "platform/FileManagerService.h"
#include "platform/shell/FindFilesWindow.h"
#include "platform/shell/PropertiesDialog.h"
#include "platform/shell/ShellNamespace.h"

#include <QDBusConnection>
#include <QFileInfo>
#include <QLineEdit>

void TFKivo::ServeFileManagerRequests() {
  // A connection of its own, made afresh while none works, so a session bus
  // that appears later (or in a test) is found by the next window.
  const QString name = QStringLiteral("kivo-file-manager");
  const QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
  if (!bus.isConnected()) {
    QDBusConnection::disconnectFromBus(name);
    return;
  }
  auto service = std::make_unique<FileManagerService>();
  // One object per process can serve the bus; a second window of the same
  // process leaves it to the first.
  if (!service->Register(bus))
    return;
  connect(service.get(), &FileManagerService::FolderRequested, this, &TFKivo::ShowRequested);
  connect(service.get(), &FileManagerService::ItemRequested, this,
          [this](const QString& folder, const QString& item) { ShowRequested(item.isEmpty() ? folder : item); });
  connect(service.get(), &FileManagerService::PropertiesRequested, this, [this](const QString& path) {
    ShowRequested(path);
    auto* dialog = new PropertiesDialog(path, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
  });
  FFileManager = std::move(service);
}

void TFKivo::ShowRequested(const QString& path) {
  // The resident hidden window serves too: it shows itself as a start would.
  if (isHidden() || isMinimized())
    showNormal();
  raise();
  activateWindow();
  NavigateTo(path);
}

void TFKivo::ShowFindFiles() {
  const QString folder = QFileInfo(FCurrentFolder).isDir() ? FCurrentFolder : ShellNamespace::HomePath();
  auto* window = new FindFilesWindow(folder, this);
  connect(window, &FindFilesWindow::ShowInFolder, this, &TFKivo::ShowRequested);
  window->show();
  window->edtName->setFocus();
}
