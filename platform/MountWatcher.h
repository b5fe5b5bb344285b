#pragma once
// Tells when something is mounted or unmounted: the kernel marks the mount
// table readable with priority data on every change. Changes that come in
// a burst (a drive with several partitions) are reported once.
// Threading: UI thread only.

#include <QObject>
#include <QTimer>

class QSocketNotifier;

class MountWatcher : public QObject {
  Q_OBJECT
public:
  explicit MountWatcher(QObject* parent = nullptr);
  ~MountWatcher() override;

Q_SIGNALS:
  void MountsChanged();

private:
  int fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  QTimer settle_;
};
