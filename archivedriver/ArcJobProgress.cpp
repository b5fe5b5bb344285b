/*
 * Holds an operation's window back behind a single-shot timer: progress that comes before the
 * timer fires is only stored, and Show hands the stored value to the new dialog.
 */
#include "archivedriver/ArcJobProgress.h"

#include "platform/shell/FileJob.h"
#include "platform/shell/FileJobDialog.h"

TArcJobProgress::TArcJobProgress(QWidget* owner) : QObject(owner), FOwner(owner) {
  FShowTimer.setSingleShot(true);
  connect(&FShowTimer, &QTimer::timeout, this, &TArcJobProgress::Show);
}

TArcJobProgress::~TArcJobProgress() { delete FDialog; }

void TArcJobProgress::Start(const QString& caption, const QString& doing) {
  // A second Start drops the former window first, so at most one dialog exists.
  Stop();
  FCaption = caption;
  FDoing = doing;
  FProgress = {};
  FShowTimer.start(FileJob::ProgressDelay());
}

void TArcJobProgress::Update(const Job::Progress& progress) {
  FProgress = progress;
  if (FDialog)
    FDialog->SetProgress(progress);
}

void TArcJobProgress::Stop() {
  FShowTimer.stop();
  // The QPointer turns null here, so Update leaves the dialog alone.
  delete FDialog;
}

void TArcJobProgress::Show() {
  FDialog = new FileJobDialog(FCaption, FDoing, FOwner);
  connect(FDialog, &FileJobDialog::CancelAsked, this, [this] {
    FDialog->ShowCancelling();
    Q_EMIT CancelAsked();
  });
  FDialog->SetProgress(FProgress);
  FDialog->show();
}
