#pragma once
// The file operations of the shell controls: paste (copy or move), move to
// trash, delete and rename. No widgets: each call returns what failed, and
// the controls show one warning for it through Prompt. A failed move never
// loses the source: it is removed only after its copy is complete.
// Pure logic; any thread. The controls run Paste, MoveToTrash and Delete
// through FileJob, on a worker: with a context they report progress and
// stop when it is cancelled. A cancelled item counts as neither done nor
// failed, and whatever of it was made is removed again.

#include "platform/Job.h"

#include <QString>
#include <QStringList>

class FileOperations {
public:
  struct Outcome {
    QStringList done;    // destination paths made (paste) or paths handled
    QStringList failed;  // source names that failed, with the reason
    bool Ok() const { return failed.isEmpty(); }
  };

  // Copies (or moves, when cut) sources into folder. A name already there
  // is never overwritten: the new copy becomes "name (2).ext" and so on.
  // Files are copied in chunks, so a cancel is prompt even in a large one.
  static Outcome Paste(const QStringList& sources, const QString& folder, bool cut,
                       const Job::Context* context = nullptr);
  static Outcome MoveToTrash(const QStringList& paths, const Job::Context* context = nullptr);
  static Outcome Delete(const QStringList& paths, const Job::Context* context = nullptr);
  // Puts trashed items (paths in a trash's files/) back where they were.
  static Outcome RestoreFromTrash(const QStringList& paths, const Job::Context* context = nullptr);
  // Deletes everything in every trash, with the records of what was there.
  static Outcome EmptyTrash(const Job::Context* context = nullptr);
  // Renames path to newName in its folder; refuses names with "/", empty
  // names, "." and "..", and names that exist already.
  static bool Rename(const QString& path, const QString& newName, QString* errorText);

  // rename(2) that never replaces an existing target; 0 or the errno.
  static int RenameNoReplace(const QString& from, const QString& to);
  // "name (2).ext", "name (3).ext" ... the first one not in folder.
  static QString FreeName(const QString& folder, const QString& name);
  // The text of the one warning for failed items: first line, an empty
  // line, then one failure per line.
  static QString FailureText(const QString& firstLine, const QStringList& failed);
};
