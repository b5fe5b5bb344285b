#pragma once
// A paste, move, trash or delete run through FileOperations on a worker,
// so the window never waits for the disk. When it takes longer than about
// half a second a FileJobDialog shows its progress and offers キャンセル: a
// cancel stops within one chunk, keeps every item that was finished and
// removes the one that was not. At the end one warning, through Prompt,
// lists what failed. The job deletes itself once it is done.
//
// Threading: Start, Cancel and the signals on the UI thread; the files are
// worked on by the job's worker.

#include "platform/Job.h"
#include "platform/shell/FileOperations.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class FileJobDialog;
class QWidget;

class FileJob : public QObject {
  Q_OBJECT
public:
  enum Kind { Copy, Move, Trash, Delete, Restore, EmptyTrash };

  // Copy and Move put paths into folder; the others ignore folder, and
  // EmptyTrash paths too (it empties every trash).
  // failureLine heads the warning ("" gives the kind's own line). parent
  // owns the job and its windows: closing it cancels the job. The
  // questions (Delete's confirmation) are the caller's, before Start.
  static FileJob* Start(Kind kind, const QStringList& paths, const QString& folder, QWidget* parent,
                        const QString& failureLine = {});

  Kind JobKind() const { return kind_; }
  void Cancel();
  // The jobs running now, oldest first.
  static QList<FileJob*> Running();
  // How long a job runs before its progress window shows; tests shorten it.
  static void SetProgressDelay(int milliseconds);
  static int ProgressDelay();

Q_SIGNALS:
  // After the warning (if any) has been shown.
  void Done(const FileOperations::Outcome& outcome, bool cancelled);

private:
  FileJob(Kind kind, QWidget* parent, const QString& failureLine);
  ~FileJob() override;
  void ShowDialog();
  void OnFinished(bool cancelled);

  Kind kind_;
  QPointer<QWidget> parent_;
  QString failureLine_;
  Job job_;
  QTimer showTimer_;
  QPointer<FileJobDialog> dialog_;
  Job::Progress progress_;
  FileOperations::Outcome outcome_;
};
