/*
 * Keeps one long-lived process that controls the hidden window by starting the program again with
 * "/SILENT" or "/CLOSE". The dialog's visibility drives this: showEvent sends the close and
 * disables the tray, hideEvent starts a new window and enables it again. OK, Cancel and the close
 * button therefore just hide the dialog. FExiting breaks that cycle when the station ends.
 */
#include "navigation/UHotKeyDialog.h"

#include "core/KvInstance.h"
#include "core/Useful_R.h"
#include "navigation/HotKeyEdit.h"
#include "platform/HotKey.h"
#include "platform/InstanceBus.h"
#include "platform/Launch.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramPaths.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>

TFHotKeyDialog::TFHotKeyDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("設定"));
  setWindowFlag(Qt::Tool);  // no taskbar button
  setFixedSize(222, 106);
  auto* grid = new QGridLayout(this);
  Label1 = new QLabel(QStringLiteral("ホットキー(&H)："), this);
  HotKeyEx1 = new THotKeyEx(this);
  HotKeyEx1->setObjectName(QStringLiteral("HotKeyEx1"));
  Label1->setBuddy(HotKeyEx1);
  Button1 = new QPushButton(QStringLiteral("OK"), this);
  Button1->setDefault(true);
  Button2 = new QPushButton(QStringLiteral("キャンセル"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(HotKeyEx1, 1, 0);
  grid->addLayout(buttons, 2, 0);
  connect(Button1, &QPushButton::clicked, this, &TFHotKeyDialog::Button1Click);
  // Cancel needs no undo: FHotKey changes in Button1Click alone, and showEvent reloads the field
  // from it.
  connect(Button2, &QPushButton::clicked, this, &QDialog::hide);

  PopupMenu1 = new QMenu(this);
  ppSetup = PopupMenu1->addAction(QStringLiteral("設定(&T)..."));
  PopupMenu1->addSeparator();
  ppExit = PopupMenu1->addAction(QStringLiteral("終了(&X)"));
  connect(ppSetup, &QAction::triggered, this, &QDialog::show);
  connect(ppExit, &QAction::triggered, this, &TFHotKeyDialog::ppExitClick);
  TrayIcon1 = new QSystemTrayIcon(QApplication::windowIcon(), this);
  TrayIcon1->setToolTip(QStringLiteral("Kivo"));
  TrayIcon1->setContextMenu(PopupMenu1);
  connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (FTrayEnabled && reason == QSystemTrayIcon::Trigger)
      RunProgram({});  // the hidden window comes to the front and a new one takes its place
  });
  TrayIcon1->show();
  // Closing the station from outside ends it as "終了(&X)" does.
  FEndpoint = new BusEndpoint(
      kStationWindowClass,
      [this](const BusMessage& message) {
        // Queued, so the bus handler returns its reply before the station starts to shut down.
        if (message.message == kBusClose)
          QMetaObject::invokeMethod(this, &TFHotKeyDialog::ppExitClick, Qt::QueuedConnection);
        return qint64(0);
      },
      this);

  RunProgram({QStringLiteral("/SILENT")});
  FHotKey = quint32(ProfileFile(GetIniPath()).ReadInteger(QStringLiteral("System"), QStringLiteral("HotKey"), 0));
  if (!HotKey::Available() && QSystemTrayIcon::supportsMessages())
    TrayIcon1->showMessage(QStringLiteral("Kivo"),
                           QStringLiteral("この環境ではホットキーを使えません。トレイのアイコンから開いて下さい。"));
}

// Runs when RunStation leaves its scope after the event loop, so the hidden window does not
// outlive the station.
TFHotKeyDialog::~TFHotKeyDialog() { RunProgram({QStringLiteral("/CLOSE")}); }

int TFHotKeyDialog::RunStation() {
  if (!InstanceBus::FindWindow(kStationWindowClass).isNull())
    return 0;
  // Otherwise hiding the dialog, the station's one window, could end the event loop.
  QApplication::setQuitOnLastWindowClosed(false);
  TFHotKeyDialog station;
  return QApplication::exec();
}

void TFHotKeyDialog::RunProgram(const QStringList& arguments) {
  Launch::StartProgram(ProgramPaths::ExecutablePath(), arguments);
}

void TFHotKeyDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  RunProgram({QStringLiteral("/CLOSE")});
  FTrayEnabled = false;
  PopupMenu1->setEnabled(false);
  HotKeyEx1->SetHotKey(FHotKey);
  HotKeyEx1->setFocus();
}

void TFHotKeyDialog::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // On the way out a new hidden window would be left to close again, so nothing is restarted.
  if (FExiting)
    return;
  RunProgram({QStringLiteral("/SILENT")});
  FTrayEnabled = true;
  PopupMenu1->setEnabled(true);
}

// Unless the station is exiting, a close request is turned into a hide and the tray icon stays.
void TFHotKeyDialog::closeEvent(QCloseEvent* event) {
  if (FExiting) {
    QDialog::closeEvent(event);
    return;
  }
  event->ignore();
  hide();
}

void TFHotKeyDialog::Button1Click() {
  FHotKey = HotKeyEx1->HotKey();
  // Written before hide(), because hideEvent starts the process that reads this value.
  ProfileFile(GetIniPath()).WriteInteger(QStringLiteral("System"), QStringLiteral("HotKey"), int(FHotKey));
  hide();
}

void TFHotKeyDialog::ppExitClick() {
  // Must be set before hide() and close(), since hideEvent and closeEvent both test it.
  FExiting = true;  // no fresh hidden window only to close it again
  hide();
  close();
  QApplication::quit();
}
