#pragma once
// Finds files below a folder by name, contained text, size, date and
// hidden state. The walk reads folders with readdir (files are stat'ed
// only when a name matches); contained text is looked for by several
// reader threads, in the encodings the text viewer reads. Unreadable
// folders and links that lead back into the walk are skipped and counted;
// only regular files are opened, so FIFOs and devices never block it.
//
// Threading: Run is synchronous and runs on a worker (see FindFilesWindow,
// which drives it through a Job); found is called on that worker, from
// one thread at a time.

#include "platform/shell/SearchPattern.h"

#include <QString>
#include <atomic>
#include <functional>
#include <limits>
#include <sys/types.h>

struct FileSearchCriteria {
  QString folder;
  bool subfolders = true;
  QString namePattern;  // "*.jpg;*.png" or a part of the name; empty: any
  bool fold = true;     // ignore case and full-width/half-width forms
  QString text;         // contained text; empty: not looked at
  qint64 minSize = -1;  // bytes; -1: no bound
  qint64 maxSize = -1;
  qint64 modifiedFrom = std::numeric_limits<qint64>::min();  // seconds since the epoch
  qint64 modifiedTo = std::numeric_limits<qint64>::max();
  bool hidden = false;  // also names starting with "."
  int readers = 0;      // reader threads for contained text; 0: one per core
};

struct FoundFile {
  QString path;
  qint64 size = 0;
  qint64 mtimeSecs = 0;
  mode_t mode = 0;
  bool isDir = false;
};

struct FileSearchCounts {
  qint64 found = 0;
  qint64 folders = 0;     // folders read
  qint64 unreadable = 0;  // folders that could not be read
  qint64 loops = 0;       // links to folders already walked
  bool cancelled = false;
};

class FileSearch {
public:
  // Largest file whose text is looked at.
  static constexpr qint64 kMaxTextBytes = qint64(64) << 20;

  static FileSearchCounts Run(const FileSearchCriteria& criteria, const std::atomic<bool>* cancel,
                              const std::function<void(FoundFile&&)>& found);
  // Whether data (a file's bytes) holds text, as the text viewer would
  // decode it; with fold, case and width are ignored.
  static bool ContainsText(const QByteArray& data, const QString& text, bool fold);
};
