// The explorer window as the desktop's file manager: other programs' "show
// in folder" and "show properties" requests reach the window that holds the
// service, which comes to the front at the asked place.

#include "mainwindow/UKivo.h"

#include "platform/FileManagerService.h"
#include "platform/shell/PropertiesDialog.h"

void TFKivo::ServeFileManagerRequests() {
  auto service = std::make_unique<FileManagerService>();
  // One object per process can serve the bus; a second window of the same
  // process leaves it to the first.
  if (!service->Register())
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
