/*
 * Runs one file operation on a Job's worker and handles its progress window, warning and end.
 * Start creates the object, starts the worker and arms a timer; if the job is still running when
 * the timer fires, ShowDialog opens the window. The worker posts its outcome, and OnFinished then
 * closes the window, warns, emits Done and schedules deletion. A module-wide list keeps track of
 * the running jobs.
 */
#include "platform/shell/FileJob.h"

#include "platform/Prompt.h"
#include "platform/shell/FileJobDialog.h"

#include <QCoreApplication>
#include <QWidget>

namespace {

// In milliseconds. Start reads it, so a change affects later jobs and not timers already set.
int g_progressDelay = 500;
QList<FileJob*> g_running;

struct KindTexts {
  const char* caption;
  const char* doing;
  const char* failed;
};

KindTexts TextsOf(FileJob::Kind kind) {
  switch (kind) {
    case FileJob::Copy: return {"コピー", "コピーしています…", "コピーできなかったファイルがあります。"};
    case FileJob::Move: return {"移動", "移動しています…", "移動できなかったファイルがあります。"};
    case FileJob::Trash:
      return {"ごみ箱へ移動", "ごみ箱へ移動しています…", "ごみ箱へ移動できなかったファイルがあります。"};
    case FileJob::Delete: return {"削除", "削除しています…", "削除できなかったファイルがあります。"};
    case FileJob::Restore: return {"元に戻す", "元に戻しています…", "元に戻せなかったファイルがあります。"};
    case FileJob::EmptyTrash: return {"ごみ箱を空にする", "削除しています…", "削除できなかったファイルがあります。"};
  }
  return {"", "", ""};
}

}  // namespace

// Without a parent widget the application object owns the job, so it still has an owner at
// shutdown.
FileJob::FileJob(Kind kind, QWidget* parent, const QString& failureLine)
    : QObject(parent ? static_cast<QObject*>(parent) : QCoreApplication::instance()),
      kind_(kind),
      parent_(parent),
      failureLine_(failureLine.isEmpty() ? QString::fromUtf8(TextsOf(kind).failed) : failureLine),
      job_(QStringLiteral("FileJob")) {
  g_running.append(this);
  showTimer_.setSingleShot(true);
  connect(&showTimer_, &QTimer::timeout, this, &FileJob::ShowDialog);
  // The latest progress is kept even with no window open, so that ShowDialog can begin with
  // current numbers.
  connect(&job_, &Job::ProgressChanged, this, [this](quint64, const Job::Progress& progress) {
    progress_ = progress;
    if (dialog_)
      dialog_->SetProgress(progress);
  });
  connect(&job_, &Job::Finished, this, [this](quint64, bool cancelled) { OnFinished(cancelled); });
}

FileJob::~FileJob() {
  g_running.removeOne(this);
  // The window's Qt parent is the job's parent widget, not the job, so it has to be deleted here.
  // If that parent has already destroyed it, the QPointer is null and this does nothing.
  delete dialog_;
}

FileJob* FileJob::Start(Kind kind, const QStringList& paths, const QString& folder, QWidget* parent,
                        const QString& failureLine) {
  auto* job = new FileJob(kind, parent, failureLine);
  // Paths and folder are captured by value because the lambda runs on the worker after Start has
  // returned.
  job->job_.Start([job, kind, paths, folder](const Job::Context& context) {
    FileOperations::Outcome outcome;
    switch (kind) {
      case Copy:
      case Move: outcome = FileOperations::Paste(paths, folder, kind == Move, &context); break;
      case Trash: outcome = FileOperations::MoveToTrash(paths, &context); break;
      case Delete: outcome = FileOperations::Delete(paths, &context); break;
      case Restore: outcome = FileOperations::RestoreFromTrash(paths, &context); break;
      case EmptyTrash: outcome = FileOperations::EmptyTrash(&context); break;
    }
    // The worker does not write outcome_ itself. OnFinished reads it, so this post has to be
    // handled before Finished arrives.
    context.Post([job, outcome] { job->outcome_ = outcome; });
  });
  job->showTimer_.start(g_progressDelay);
  return job;
}

QList<FileJob*> FileJob::Running() { return g_running; }

void FileJob::SetProgressDelay(int milliseconds) { g_progressDelay = milliseconds; }

int FileJob::ProgressDelay() { return g_progressDelay; }

void FileJob::Cancel() {
  job_.Cancel();
  if (dialog_)
    dialog_->ShowCancelling();
}

void FileJob::ShowDialog() {
  if (!job_.IsRunning())
    return;
  const KindTexts texts = TextsOf(kind_);
  dialog_ = new FileJobDialog(QString::fromUtf8(texts.caption), QString::fromUtf8(texts.doing), parent_);
  connect(dialog_, &FileJobDialog::CancelAsked, this, &FileJob::Cancel);
  dialog_->SetProgress(progress_);
  // Cancel may have been called before the window existed; it then has to open in its cancelling
  // state.
  if (job_.IsCancelled())
    dialog_->ShowCancelling();
  dialog_->show();
}

void FileJob::OnFinished(bool cancelled) {
  showTimer_.stop();
  // Taken off the list before the warning and Done, so Running no longer reports this job to their
  // handlers. The destructor's second removeOne then finds nothing.
  g_running.removeOne(this);
  delete dialog_;
  if (!outcome_.Ok())
    Prompt::ShowWarning(FileOperations::FailureText(failureLine_, outcome_.failed), parent_);
  Q_EMIT Done(outcome_, cancelled);
  // This runs inside a signal of job_, a member of this object; deleting at once would destroy the
  // sender during its own signal.
  deleteLater();
}
