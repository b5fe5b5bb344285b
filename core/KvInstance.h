#pragma once
// The message protocol between the program's instances: a private command
// message with its codes, copy-data kinds for handing over a path, and the
// search for the resident hidden main window.

#include "platform/InstanceBus.h"

#include <QString>

constexpr quint32 WM_KVCOMMAND = 0x7620;

constexpr int KVC_RELOAD_THUMBDISABLE = 1190;
constexpr int KVC_RELOAD_OFTENDIR = 1191;
constexpr int KVC_RELOAD_SETTINGS = 1192;
constexpr int KVC_SHOW = 1193;
constexpr int KVC_OPEN_PENDING = 1195;

constexpr quint64 KVCD_OPEN_DEFERRED = 1;
constexpr quint64 KVCD_OPEN_NOW = 2;

inline const QString kMainWindowClass = QStringLiteral("TFKivo");
inline const QString kViewerWindowClass = QStringLiteral("TFSlideWindowEx");
inline const QString kStationWindowClass = QStringLiteral("TFHotKeyDialog");

// The first main window of another process that is not visible, in Z order.
BusWindow FindHiddenInstance();
// Posts the command code to the hidden main window, if there is one.
void NotifyHiddenInstance(int code);
// A WM_KVCOMMAND message with the code.
BusMessage KvCommand(int code);
