#pragma once
// The progress window of a file operation: what is being done, the file at
// hand, how many items and bytes are through, and a キャンセル button.
// Closing the window cancels as the button does. Not modal: the window
// behind it stays usable while the files move.
// Threading: UI thread only.

#include "platform/Job.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class FileJobDialog : public QDialog {
  Q_OBJECT
public:
  // caption: the window title ("コピー"); doing: the line above the
  // file name ("コピーしています…").
  FileJobDialog(const QString& caption, const QString& doing, QWidget* parent = nullptr);

  void SetProgress(const Job::Progress& progress);
  // After キャンセル: the button greys out until the job has stopped.
  void ShowCancelling();

  // "12.3 MB": the byte counts of the window.
  static QString ByteText(qint64 bytes);

Q_SIGNALS:
  void CancelAsked();

protected:
  void reject() override;

private:
  QLabel* doing_;
  QLabel* item_;
  QLabel* counts_;
  QProgressBar* bar_;
  QPushButton* cancel_;
};
