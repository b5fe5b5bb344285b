#pragma once
// Reads a folder with readdir + fstatat in a worker thread, sorts once and
// hands the rows over to the UI thread in one piece (moved, not copied);
// the model then shows them in chunks, so the list stays responsive.
// Sorted by name, the names come first (readdir alone is a fifth of the
// cost) and the sizes and times follow.
//
// Threading: construct, Start() and Cancel() on the UI thread; the signals
// are emitted on the UI thread (queued from the worker, see Job). Start and
// Cancel never wait; a superseded listing delivers nothing more.

#include "platform/Job.h"
#include "platform/shell/FolderEntry.h"
#include "platform/shell/FolderSort.h"

#include <QObject>
#include <QVector>
#include <atomic>

// What fstatat adds to a name, for one row of FolderLister::Named.
struct FolderStat {
  qint64 size = 0;
  qint64 mtimeSecs = 0;
  mode_t mode = 0;
  bool isDir = false;
  bool present = false;  // false: the entry vanished after readdir
};

class FolderLister : public QObject {
  Q_OBJECT
public:
  struct Result {
    QVector<FolderEntry> entries;
    int error = 0;  // errno of opening the folder; 0 when it was read
  };

  // The synchronous core, also used by the benchmark driver. Skips "." and
  // "..". An entry that vanishes between readdir and fstatat is dropped.
  static Result ReadFolder(const QString& path, const std::atomic<bool>* cancel = nullptr);
  // The names of the sub-folders of path (links to folders included),
  // sorted as the tree shows them; uses the entry type where the file
  // system gives it, so files are not stat'ed.
  static QStringList ReadSubfolders(const QString& path, bool includeHidden);
  // Total bytes of everything below path (links not followed).
  static qint64 FolderSize(const QString& path, const std::atomic<bool>* cancel = nullptr);

  explicit FolderLister(QObject* parent = nullptr);

  // Lists path sorted by sort; generation tags the answers so that a
  // superseded listing is recognised. Cancels a listing still running.
  // With namesFirst and a sort by name the answer is (NamedHead,) Named
  // then Statted (or Listed when the folder cannot be opened); otherwise
  // Listed.
  void Start(const QString& path, FolderSort sort, quint64 generation, bool namesFirst = false);
  void Cancel();
  bool IsRunning() const;

Q_SIGNALS:
  // error is the errno of opening the folder, 0 when it was read.
  void Listed(quint64 generation, QVector<FolderEntry> rows, int error);
  // In a large folder, before Named: its first rows (a screen and more),
  // found before the rest is sorted.
  void NamedHead(quint64 generation, QVector<FolderEntry> rows);
  // Names and the kinds readdir knows, sorted; sizes and times unknown.
  void Named(quint64 generation, QVector<FolderEntry> rows);
  // One per row of Named, in the same order.
  void Statted(quint64 generation, QVector<FolderStat> stats);

private:
  static void ListNamesFirst(FolderLister* self, const QString& path, FolderSort sort, quint64 generation,
                             const Job::Context& context);

  Job job_;
};
