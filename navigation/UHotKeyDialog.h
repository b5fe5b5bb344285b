#pragma once
// The hot-key station ("/STATION"): a tray icon that keeps a hidden main
// window ready, and the dialog "設定" for choosing the hot key. While the
// dialog is shown there is no hidden window (its key must not fire while a
// new one is chosen); hiding the dialog starts a fresh one, which reads the
// key. The station's processes are the program itself with switches.
// UI thread only.

#include <QDialog>
#include <memory>

class BusEndpoint;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QSystemTrayIcon;
class THotKeyEx;

class TFHotKeyDialog : public QDialog {
  Q_OBJECT
public:
  explicit TFHotKeyDialog(QWidget* parent = nullptr);
  ~TFHotKeyDialog() override;

  // "/STATION": ends at once when a station runs already.
  static int RunStation();

  quint32 HotKeyValue() const { return FHotKey; }
  bool TrayEnabled() const { return FTrayEnabled; }

  QLabel* Label1 = nullptr;
  THotKeyEx* HotKeyEx1 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QSystemTrayIcon* TrayIcon1 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* ppSetup = nullptr;
  QAction* ppExit = nullptr;

protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void Button1Click();
  void ppExitClick();
  static void RunProgram(const QStringList& arguments);

  BusEndpoint* FEndpoint = nullptr;
  quint32 FHotKey = 0;
  bool FTrayEnabled = true;
  bool FExiting = false;
};
