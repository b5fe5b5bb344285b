/*
 * Looks through the windows on the instance bus for another process's hidden main window and posts
 * command codes to it; a null BusWindow means none was found, and nothing is posted.
 */
#include "KvInstance.h"

#include <QCoreApplication>

BusWindow FindHiddenInstance() {
  const qint64 self = QCoreApplication::applicationPid();
  for (const BusWindow& window : InstanceBus::Windows())
    if (window.pid != self && !window.visible && window.className == kMainWindowClass)
      return window;
  return {};
}

BusMessage KvCommand(int code) {
  BusMessage message;
  message.message = WM_KVCOMMAND;
  message.wParam = static_cast<quint64>(code);
  return message;
}

void NotifyHiddenInstance(int code) {
  const BusWindow hidden = FindHiddenInstance();
  if (!hidden.isNull())
    InstanceBus::Post(hidden, KvCommand(code));
}
