/*
 * Gathers change notices from two sources, the folder watch and an optional inotify descriptor,
 * into one set of folders that a single-shot timer empties into FolderChanged signals. Both
 * sources go through Note, so a folder that changes many times within one wait is reported once.
 * ReportWrites has to come before Watch because Watch adds a write watch only when the descriptor
 * is open.
 */
#include "platform/shell/FolderWatcher.h"

#include <QFile>
#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

FolderWatcher::FolderWatcher(QObject* parent) : QObject(parent) {
  timer_.setSingleShot(true);
  timer_.setInterval(150);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &FolderWatcher::Note);
  connect(&timer_, &QTimer::timeout, this, &FolderWatcher::Flush);
}

FolderWatcher::~FolderWatcher() {
  if (writes_ >= 0)
    ::close(writes_);
}

void FolderWatcher::ReportWrites() {
  if (writes_ >= 0)
    return;
  writes_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (writes_ < 0)
    return;
  writesNotifier_ = new QSocketNotifier(writes_, QSocketNotifier::Read, this);
  connect(writesNotifier_, &QSocketNotifier::activated, this, &FolderWatcher::ReadWrites);
}

void FolderWatcher::Watch(const QString& folder) {
  if (folder.isEmpty() || watcher_.directories().contains(folder))
    return;
  watcher_.addPath(folder);
  if (writes_ >= 0) {
    const int wd = ::inotify_add_watch(writes_, QFile::encodeName(folder).constData(), IN_CLOSE_WRITE | IN_ONLYDIR);
    if (wd >= 0)
      writeWatches_.insert(wd, folder);
  }
}

void FolderWatcher::Unwatch(const QString& folder) {
  watcher_.removePath(folder);
  // A change noted but not yet reported is dropped, so leaving a folder also cancels its waiting
  // signal.
  pending_.remove(folder);
  for (auto it = writeWatches_.begin(); it != writeWatches_.end();) {
    if (it.value() == folder) {
      ::inotify_rm_watch(writes_, it.key());
      it = writeWatches_.erase(it);
    } else {
      ++it;
    }
  }
}

void FolderWatcher::UnwatchAll() {
  const QStringList folders = watcher_.directories();
  if (!folders.isEmpty())
    watcher_.removePaths(folders);
  for (auto it = writeWatches_.cbegin(); it != writeWatches_.cend(); ++it)
    ::inotify_rm_watch(writes_, it.key());
  writeWatches_.clear();
  pending_.clear();
  timer_.stop();
}

void FolderWatcher::ReadWrites() {
  alignas(inotify_event) char buffer[16 * 1024];
  for (;;) {
    const ssize_t length = ::read(writes_, buffer, sizeof buffer);
    // The descriptor is non-blocking, so read returns -1 once the queue is drained and the loop
    // ends.
    if (length <= 0)
      return;
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // A removed watch can still have events queued; its number is gone from the hash, so they
      // are skipped.
      const auto folder = writeWatches_.constFind(event->wd);
      if (folder != writeWatches_.cend() && (event->mask & IN_CLOSE_WRITE))
        Note(folder.value());
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

QStringList FolderWatcher::Folders() const { return watcher_.directories(); }

void FolderWatcher::Suspend() { ++suspended_; }

void FolderWatcher::Resume() {
  // Suspend calls nest: after two of them the first Resume merely lowers the count to 1. A Resume
  // without a Suspend does nothing.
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
  // Emptied before emitting, so a slot that causes new notes or calls Unwatch cannot disturb the
  // loop.
  const QSet<QString> folders = std::exchange(pending_, {});
  for (const QString& folder : folders)
    Q_EMIT FolderChanged(folder);
}
