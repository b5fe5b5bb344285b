#pragma once
// The explorer window. This part holds its life cycle, its settings and the
// receiving side of the instance protocol: command codes and copy-data
// records from other instances, and the pending path they leave.

#include <QMainWindow>
#include <QString>
#include <QStringList>

class BusEndpoint;
struct BusMessage;

class TFKivo : public QMainWindow {
  Q_OBJECT
public:
  // arguments excludes the program name; argument 1 may be a start path.
  explicit TFKivo(const QStringList& arguments, QWidget* parent = nullptr);
  ~TFKivo() override;

  void NavigateTo(const QString& path);
  bool OtherMainWindowVisible() const;
  void LoadSettings();
  void SaveSettings();

  QString CurrentFolder() const { return FCurrentFolder; }
  QString FocusedFile() const { return FFocusedFile; }
  QString PendingPath() const { return FPendingPath; }

Q_SIGNALS:
  void Navigated(const QString& folder);

protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void FormCreate(const QStringList& arguments);
  void FormShow();
  void FormDestroy();
  qint64 HandleBusMessage(const BusMessage& message);
  void WMKvCommand(int code);
  void WMCopyData(const BusMessage& message);

  BusEndpoint* FEndpoint = nullptr;
  QString FExeDir;
  QString FFocusedFile;
  QString FCurrentFolder;
  QString FPendingPath;
  bool FDestroyed = false;
};
