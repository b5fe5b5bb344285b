#pragma once
// Watches one archive file for changes other programs make: its folder
// (names appearing, vanishing, renamed) and the file itself (writes). After
// the last change of a burst it waits for QuietTime() without further
// changes, then compares the file's size (low 32 bits) and last-write time
// with its snapshot and calls the handler: with the file name when it
// changed, with an empty name when it is gone.
//
// The control pauses it around its own operations and refreshes the
// snapshot afterwards, so the program's own changes are not reported.
// The waiting is done by the platform's watcher (inotify) and a timer, so
// it needs no thread of its own; everything runs on the UI thread, where
// the check must run anyway.

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <functional>

class TArchiveNotifyThread : public QObject {
  Q_OBJECT

public:
  static constexpr int DefaultQuietTime = 3000;

  explicit TArchiveNotifyThread(std::function<void(const QString&)> handler, QObject* parent = nullptr);

  // No effect when unchanged; a missing file watches nothing.
  void Watch(const QString& fileName);
  // Re-reads folder and snapshot of the current file and watches again.
  void Refresh();
  // Forgets the folder: nothing is watched until Watch or Refresh.
  void Pause();
  // Drops the handler; nothing is reported afterwards.
  void Stop();

  QString FileName() const { return FFileName; }
  QString Folder() const { return FFolder; }
  bool IsWatching() const { return !FWatcher.directories().isEmpty(); }
  int QuietTime() const { return FQuiet.interval(); }
  void SetQuietTime(int ms) { FQuiet.setInterval(ms); }

private:
  struct Snapshot {
    bool exists = false;
    quint32 size = 0;
    qint64 modified = 0;
    bool operator==(const Snapshot&) const = default;
  };
  static Snapshot Take(const QString& fileName);
  void Rearm();
  void Changed();
  void Check();

  std::function<void(const QString&)> FHandler;
  QString FFileName;
  QString FFolder;
  Snapshot FSnapshot;
  QFileSystemWatcher FWatcher;
  QTimer FQuiet;
};
