#include "platform/shell/FolderWatcher.h"

FolderWatcher::FolderWatcher(QObject* parent) : QObject(parent) {
  timer_.setSingleShot(true);
  timer_.setInterval(150);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &FolderWatcher::Note);
  connect(&timer_, &QTimer::timeout, this, &FolderWatcher::Flush);
}

void FolderWatcher::Watch(const QString& folder) {
  if (!folder.isEmpty() && !watcher_.directories().contains(folder))
    watcher_.addPath(folder);
}

void FolderWatcher::Unwatch(const QString& folder) {
  watcher_.removePath(folder);
  pending_.remove(folder);
}

void FolderWatcher::UnwatchAll() {
  const QStringList folders = watcher_.directories();
  if (!folders.isEmpty())
    watcher_.removePaths(folders);
  pending_.clear();
  timer_.stop();
}

QStringList FolderWatcher::Folders() const {
  return watcher_.directories();
}

void FolderWatcher::Suspend() {
  ++suspended_;
}

void FolderWatcher::Resume() {
  if (suspended_ > 0 && --suspended_ == 0 && !pending_.isEmpty())
    Flush();
}

void FolderWatcher::Note(const QString& folder) {
  pending_.insert(folder);
  // The first change of a burst starts the wait; what follows within it
  // is reported together.
  if (!IsSuspended() && !timer_.isActive())
    timer_.start();
}

void FolderWatcher::Flush() {
  if (IsSuspended())
    return;
  const QSet<QString> folders = std::exchange(pending_, {});
  for (const QString& folder : folders)
    Q_EMIT FolderChanged(folder);
}
