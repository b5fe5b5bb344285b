#pragma once
// The progress window of an archive operation running on a worker: it
// shows once the work has taken as long as a file job waits before its own
// window (FileJob::ProgressDelay), with the entry at hand, the count and
// キャンセル, and goes when the work ends.
// Threading: UI thread.

#include "platform/Job.h"
#include "platform/shell/FileJobDialog.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

class TArcJobProgress : public QObject {
  Q_OBJECT
public:
  explicit TArcJobProgress(QWidget* owner);
  ~TArcJobProgress() override;

  // caption: the window title; doing: the line above the entry name.
  void Start(const QString& caption, const QString& doing);
  void Update(const Job::Progress& progress);
  void Stop();
  // The window while it is shown, else nullptr.
  FileJobDialog* Dialog() const { return FDialog; }

Q_SIGNALS:
  void CancelAsked();

private:
  void Show();

  QWidget* FOwner;
  QTimer FShowTimer;
  QString FCaption, FDoing;
  Job::Progress FProgress;
  QPointer<FileJobDialog> FDialog;
};
