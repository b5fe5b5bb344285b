#pragma once
// One piece of slow work (a listing, a folder total, a file operation) run
// on a worker thread of its own, so the user-interface thread never waits.
// Results come back as queued calls; a run that has been superseded or
// abandoned delivers nothing more, so work for a folder the user has left
// is dropped without each caller keeping its own generation check.
//
// Threading contract:
//   - Job lives on the thread that made it (the UI thread); Start, Cancel,
//     Abandon, IsRunning and Generation are called there.
//   - The work function runs on the worker and sees only its Context:
//     Cancelled() and CancelFlag() are polled there, Post() and Report()
//     hand things back. Everything posted runs on the owner's thread, in
//     the order posted, followed by Finished.
//   - Start never waits for an earlier run: that run is told to stop and
//     finishes on its own thread. The destructor abandons every run; with
//     Ending::Wait it waits for them, so the work may use what the owner
//     owns. With Ending::Leave it does not (a read stalled on a dead mount
//     must not hold the window as it closes): such work may use only its
//     own copies and its Context, which stays valid.

#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class Job : public QObject {
  Q_OBJECT
public:
  // What a run has got through; any field may stay 0 when unknown.
  struct Progress {
    QString item;  // what is being worked on (a file name)
    qint64 items = 0;
    qint64 totalItems = 0;
    qint64 bytes = 0;
    qint64 totalBytes = 0;
  };

  class Run;
  // The worker's view of its run.
  class Context {
  public:
    bool Cancelled() const;
    // For synchronous cores that take a cancel flag.
    const std::atomic<bool>* CancelFlag() const;
    // Runs deliver on the owner's thread unless the run has been
    // superseded or abandoned by then.
    void Post(std::function<void()> deliver) const;
    // Progress is coalesced: a fast worker costs one queued call per turn
    // of the owner's event loop, not one per report.
    void Report(const Progress& progress) const;

  private:
    friend class Job;
    Context(Job* job, std::shared_ptr<Run> run) : job_(job), run_(std::move(run)) {}
    Job* job_;
    std::shared_ptr<Run> run_;
  };
  using Work = std::function<void(const Context& context)>;
  enum class Ending { Wait, Leave };

  explicit Job(const QString& threadName, QObject* parent = nullptr,
               QThread::Priority priority = QThread::InheritPriority, Ending ending = Ending::Wait);
  ~Job() override;

  // Starts work on a new worker thread and returns the run's generation.
  // A run still going is abandoned.
  quint64 Start(Work work);
  // Asks the current run to stop; what it still posts is delivered and
  // Finished follows with cancelled set (a file operation reports what it
  // finished).
  void Cancel();
  // Asks the current run to stop and drops everything it would deliver.
  void Abandon();
  // True from Start until Finished has been emitted (or the run abandoned).
  bool IsRunning() const;
  bool IsCancelled() const;
  quint64 Generation() const { return generation_; }

Q_SIGNALS:
  void ProgressChanged(quint64 generation, const Job::Progress& progress);
  void Finished(quint64 generation, bool cancelled);

private:
  bool IsCurrent(const std::shared_ptr<Run>& run) const;
  void Reap(QThread* thread);

  QString threadName_;
  QThread::Priority priority_;
  Ending ending_;
  quint64 generation_ = 0;
  std::shared_ptr<Run> current_;
  std::vector<std::pair<QThread*, std::shared_ptr<Run>>> threads_;
};
