#include "platform/Job.h"

#include <QMetaObject>

#include <mutex>
#include <sys/resource.h>
#include <unistd.h>

class Job::Run {
public:
  Run(Job* job, quint64 generation) : generation(generation), owner_(job) {}

  // Queues call on the owner's thread, unless the owner has gone.
  template <typename Call>
  void ToOwner(Call call) {
    const std::lock_guard lock(ownerMutex_);
    if (owner_)
      QMetaObject::invokeMethod(owner_, std::move(call), Qt::QueuedConnection);
  }
  void Orphan() {
    const std::lock_guard lock(ownerMutex_);
    owner_ = nullptr;
  }

  const quint64 generation;
  std::atomic<bool> cancel{false};
  // Owner's thread only.
  bool abandoned = false;
  bool finished = false;
  // The latest unreported progress, handed from the worker to the owner.
  std::mutex mutex;
  Job::Progress pending;
  bool progressPosted = false;

private:
  std::mutex ownerMutex_;
  Job* owner_;
};

bool Job::Context::Cancelled() const { return run_->cancel.load(std::memory_order_relaxed); }

const std::atomic<bool>* Job::Context::CancelFlag() const { return &run_->cancel; }

void Job::Context::Post(std::function<void()> deliver) const {
  Job* job = job_;
  run_->ToOwner([job, run = run_, deliver = std::move(deliver)] {
    if (job->IsCurrent(run))
      deliver();
  });
}

void Job::Context::Report(const Progress& progress) const {
  {
    std::lock_guard lock(run_->mutex);
    run_->pending = progress;
    if (std::exchange(run_->progressPosted, true))
      return;
  }
  Job* job = job_;
  run_->ToOwner([job, run = run_] {
    Progress latest;
    {
      std::lock_guard lock(run->mutex);
      latest = run->pending;
      run->progressPosted = false;
    }
    if (job->IsCurrent(run))
      Q_EMIT job->ProgressChanged(run->generation, latest);
  });
}

Job::Job(const QString& threadName, QObject* parent, QThread::Priority priority, Ending ending)
    : QObject(parent), threadName_(threadName), priority_(priority), ending_(ending) {}

Job::~Job() {
  Abandon();
  for (auto& [thread, run] : threads_) {
    run->Orphan();
    if (ending_ == Ending::Wait || thread->isFinished()) {
      thread->wait();
      delete thread;
    } else {
      // It delivers nothing more and ends by itself (a read stalled on a
      // dead network mount may never end: it must not hold the window).
      connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    }
  }
}

bool Job::IsCurrent(const std::shared_ptr<Run>& run) const { return run == current_ && !run->abandoned; }

quint64 Job::Start(Work work) {
  Abandon();
  auto run = std::make_shared<Run>(this, ++generation_);
  current_ = run;
  const bool idle = priority_ == QThread::IdlePriority;
  QThread* thread = QThread::create([this, run, idle, work = std::move(work)] {
    // Idle work yields to everything else but is never starved for good:
    // the lowest nice level, where the scheduler's idle class (Qt's idle
    // priority here) would stop it entirely while the machine is busy.
    if (idle)
      ::setpriority(PRIO_PROCESS, ::gettid(), 19);
    const Context context(this, run);
    work(context);
    run->ToOwner([this, run] {
      if (!IsCurrent(run))
        return;
      run->finished = true;
      Q_EMIT Finished(run->generation, run->cancel.load());
    });
  });
  thread->setObjectName(threadName_);
  connect(thread, &QThread::finished, this, [this, thread] { Reap(thread); });
  threads_.emplace_back(thread, run);
  thread->start(idle ? QThread::InheritPriority : priority_);
  return run->generation;
}

void Job::Reap(QThread* thread) {
  const auto at =
      std::find_if(threads_.begin(), threads_.end(), [thread](const auto& entry) { return entry.first == thread; });
  if (at == threads_.end())
    return;
  threads_.erase(at);
  thread->wait();
  delete thread;
}

void Job::Cancel() {
  if (current_)
    current_->cancel.store(true);
}

void Job::Abandon() {
  if (!current_)
    return;
  current_->cancel.store(true);
  current_->abandoned = true;
  current_.reset();
}

bool Job::IsRunning() const { return current_ && !current_->finished; }

bool Job::IsCancelled() const { return current_ && current_->cancel.load(); }
