#pragma once
// Watches folders for changes made by other programs and reports each
// folder once per burst of changes (coalesced over Interval()). Entries
// coming and going count as changes; with ReportWrites also a file in the
// folder that was written and closed (its size or date changed).
// Threading: UI thread only.

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>

class QSocketNotifier;

class FolderWatcher : public QObject {
  Q_OBJECT
public:
  explicit FolderWatcher(QObject* parent = nullptr);
  ~FolderWatcher() override;

  // Before the first Watch.
  void ReportWrites();

  void Watch(const QString& folder);
  void Unwatch(const QString& folder);
  void UnwatchAll();
  QStringList Folders() const;

  // While suspended, changes are collected and reported on Resume().
  void Suspend();
  void Resume();
  bool IsSuspended() const { return suspended_ > 0; }

  int Interval() const { return timer_.interval(); }
  void SetInterval(int ms) { timer_.setInterval(ms); }

Q_SIGNALS:
  void FolderChanged(const QString& folder);

private:
  void Note(const QString& folder);
  void Flush();
  void ReadWrites();

  QFileSystemWatcher watcher_;
  QTimer timer_;
  QSet<QString> pending_;
  int suspended_ = 0;
  // inotify for files closed after writing, which the folder watch misses.
  int writes_ = -1;
  QSocketNotifier* writesNotifier_ = nullptr;
  QHash<int, QString> writeWatches_;
};
