/*
 * Turns raw watcher signals about one archive and its folder into one report per burst. Each
 * signal restarts a single-shot timer; when it runs out, Check takes a new snapshot and calls the
 * handler only if it differs from the stored one. An empty FFolder is the off state: Changed
 * ignores signals and Rearm sets no watches, so FFolder has to be settled before Rearm is called.
 */
#include "archivedriver/ArchiveNotifyThread.h"

#include <QFileInfo>

TArchiveNotifyThread::TArchiveNotifyThread(std::function<void(const QString&)> handler, QObject* parent)
    : QObject(parent), FHandler(std::move(handler)) {
  FQuiet.setSingleShot(true);
  FQuiet.setInterval(DefaultQuietTime);
  connect(&FWatcher, &QFileSystemWatcher::directoryChanged, this, &TArchiveNotifyThread::Changed);
  connect(&FWatcher, &QFileSystemWatcher::fileChanged, this, &TArchiveNotifyThread::Changed);
  connect(&FQuiet, &QTimer::timeout, this, &TArchiveNotifyThread::Check);
}

TArchiveNotifyThread::Snapshot TArchiveNotifyThread::Take(const QString& fileName) {
  Snapshot s;
  if (fileName.isEmpty())
    return s;
  const QFileInfo info(fileName);
  if (!info.exists())
    return s;
  s.exists = true;
  s.size = quint32(quint64(info.size()) & 0xFFFFFFFFu);
  s.modified = info.lastModified().toUTC().toMSecsSinceEpoch();
  return s;
}

void TArchiveNotifyThread::Watch(const QString& fileName) {
  // Pause empties FFolder but keeps the name, so after a pause the same name gets past this test
  // and is watched again.
  if (fileName == FFileName && !FFolder.isEmpty())
    return;
  const QFileInfo info(fileName);
  if (fileName.isEmpty() || !info.exists()) {
    FFileName.clear();
    FFolder.clear();
  } else {
    FFileName = fileName;
    FFolder = info.absolutePath();
  }
  FSnapshot = Take(FFileName);
  Rearm();
}

void TArchiveNotifyThread::Refresh() {
  const QFileInfo info(FFileName);
  FFolder = !FFileName.isEmpty() && info.exists() ? info.absolutePath() : QString();
  FSnapshot = Take(FFileName);
  Rearm();
}

void TArchiveNotifyThread::Pause() {
  FFolder.clear();
  Rearm();
}

void TArchiveNotifyThread::Stop() {
  FHandler = nullptr;
  FFolder.clear();
  Rearm();
}

void TArchiveNotifyThread::Rearm() {
  // A check still waiting is dropped together with the old watches, so a burst seen before Pause
  // or Refresh is not reported later.
  FQuiet.stop();
  const QStringList watched = FWatcher.files() + FWatcher.directories();
  if (!watched.isEmpty())
    FWatcher.removePaths(watched);
  if (FFolder.isEmpty() || !QFileInfo(FFolder).isDir())
    return;
  FWatcher.addPath(FFolder);
  if (QFileInfo::exists(FFileName))
    FWatcher.addPath(FFileName);
}

void TArchiveNotifyThread::Changed() {
  if (!FFolder.isEmpty())
    FQuiet.start();
}

void TArchiveNotifyThread::Check() {
  const Snapshot now = Take(FFileName);
  if (!now.exists) {
    const bool had = !FFileName.isEmpty();
    FFileName.clear();
    FFolder.clear();
    FSnapshot = Snapshot();
    // The state is cleared before the handler runs, so a handler that calls Watch with a new name
    // keeps what it set.
    Rearm();
    if (had && FHandler)
      FHandler(QString());
    return;
  }
  // A file replaced by a rename is a new inode: watch it again.
  Rearm();
  if (now == FSnapshot)
    return;
  FSnapshot = now;
  if (FHandler)
    FHandler(FFileName);
}
