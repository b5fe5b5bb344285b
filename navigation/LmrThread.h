#pragma once
// The launcher's folder scan: lists the launcher folders as a tree of
// entries (sub-folders first, then files, each group sorted by name without
// regard to case), following shortcut files when asked. The menu items are
// made from the result on the UI thread (TLanchMenu).
//
// Threading: construct, StartScan and Abandon on the UI thread; Scan runs on
// the worker at idle priority and touches no widget; Scanned is emitted on
// the UI thread.

#include "platform/Job.h"

#include <QString>
#include <atomic>
#include <memory>
#include <vector>

struct TLanchEntry {
  QString caption;  // the name without its extension
  QString path;     // as found in the folder, before any link is followed
  std::vector<TLanchEntry> children;
};

struct TLanchTree {
  std::vector<TLanchEntry> user;     // the user's launcher folder
  std::vector<TLanchEntry> builtIn;  // "Lancher" in the program home
};

class TLmrThread : public Job {
  Q_OBJECT
public:
  // A launcher that lists more than this is cut off there: a folder set to
  // "/" by mistake must not become a menu of the whole disk.
  static constexpr int kMaxEntries = 5000;

  explicit TLmrThread(QObject* parent = nullptr);

  void StartScan(const QString& folder, bool link, const QString& builtInFolder);

  // The synchronous core. The user folder is skipped unless it is a folder;
  // links are followed there only with link set, never in the built-in one.
  static TLanchTree Scan(const QString& folder, bool link, const QString& builtInFolder,
                         const std::atomic<bool>* cancel = nullptr);

Q_SIGNALS:
  // Only the latest run delivers.
  void Scanned(std::shared_ptr<TLanchTree> tree);
};
