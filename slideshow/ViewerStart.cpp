/*
 * Passes the file as a copy-data record to a viewer found on the instance bus, or makes a window
 * here, feeds it the same record and runs the event loop until that window is destroyed.
 */
#include "slideshow/ViewerStart.h"

#include "core/KvInstance.h"
#include "core/Useful_R.h"
#include "platform/InstanceBus.h"
#include "slideshow/USlideWindow.h"

#include <QApplication>
#include <QPointer>

void RunViewer(const QStringList& arguments) {
  const BusMessage record = BusMessage::CopyData(KVCD_OPEN_DEFERRED, arguments.value(1));
  const BusWindow running = InstanceBus::FindWindow(kViewerWindowClass, true);
  if (!running.isNull()) {
    BusMessage activate;
    activate.message = kBusActivate;
    if (InstanceBus::Send(running, record) && InstanceBus::Send(running, activate))
      return;
    // A viewer that no longer answers is forgotten and this process shows its own.
    InstanceBus::Forget(running);
  }
  QPointer<TFSlideWindowEx> window = new TFSlideWindowEx;
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->AutoPlay = false;
  window->SetSettingsFile(GetIniPath());
  window->WMCopyData(record);
  QObject::connect(window, &QObject::destroyed, qApp, &QCoreApplication::quit);
  window->show();
  QApplication::exec();
  // WA_DeleteOnClose has normally deleted the window by now; the QPointer is then null and this
  // does nothing.
  delete window.data();
}
