/*
 * Checks a Job that runs work on a worker thread and brings its results back to the owner's
 * thread. The work receives a Context through which it reports progress, posts closures and asks
 * whether it should stop. Posts and signals reach the owner through its event loop, so the tests
 * run events before they look at results. The tests differ in how a run ends: by itself, by
 * Cancel, by Abandon, by a newer Start, or with the Job destroyed.
 */
#include "platform/Job.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <semaphore>

TEST(Job, DeliversPostsOnTheOwnersThreadThenFinished) {
  Job job(QStringLiteral("TestJob"));
  QStringList seen;
  QList<QThread*> threads;
  Job::Progress last;
  QObject::connect(&job, &Job::ProgressChanged, [&](quint64, const Job::Progress& progress) { last = progress; });
  QObject::connect(&job, &Job::Finished, [&](quint64, bool cancelled) {
    seen.append(cancelled ? QStringLiteral("cancelled") : QStringLiteral("finished"));
  });
  QString workerName;
  const quint64 generation = job.Start([&](const Job::Context& context) {
    workerName = QThread::currentThread()->objectName();
    // A hundred reports can come faster than the owner handles them. Intermediate ones may be
    // lost, but the final one, with 100 items and 1000 bytes, has to arrive.
    for (int i = 1; i <= 100; ++i)
      context.Report({QStringLiteral("item"), i, 100, i * 10, 1000});
    for (int i = 0; i < 3; ++i)
      context.Post([&, i] {
        // Changing seen needs no lock, because posted closures run on the owner's thread, as the
        // recorded thread pointers confirm.
        seen.append(QString::number(i));
        threads.append(QThread::currentThread());
      });
  });
  // Relies on the end of a run being delivered through the event loop: no events have run since
  // Start, so even a worker that is already done still counts as running.
  EXPECT_TRUE(job.IsRunning());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !job.IsRunning(); }, 5000));
  EXPECT_EQ(generation, job.Generation());
  EXPECT_EQ(workerName, QStringLiteral("TestJob"));
  // Posts keep their order, and Finished comes after the last of them.
  EXPECT_EQ(seen, QStringList({"0", "1", "2", "finished"}));
  for (QThread* thread : threads)
    EXPECT_EQ(thread, QThread::currentThread());
  // However the reports were coalesced, the last one arrives.
  EXPECT_EQ(last.items, 100);
  EXPECT_EQ(last.bytes, 1000);
}

// A run told to stop still reports what it did (Cancel) or nothing at all
// (Abandon, or a newer Start); neither waits for the worker.
TEST(Job, CancelReportsAbandonAndSupersedeDrop) {
  for (const char* how : {"cancel", "abandon", "supersede"}) {
    SCOPED_TRACE(how);
    Job job(QStringLiteral("TestJob"));
    // Makes sure the work has really begun before it is stopped; otherwise a run could be ended
    // before entering its loop.
    std::binary_semaphore started(0);
    QStringList seen;
    std::atomic<bool> oldPosted{false};
    QSignalSpy finished(&job, &Job::Finished);
    job.Start([&](const Job::Context& context) {
      started.release();
      while (!context.Cancelled())
        QThread::msleep(1);
      // A deliberately late post, made after the stop was noticed. Cancel still delivers it, while
      // Abandon and a newer Start discard it.
      context.Post([&] { seen.append(QStringLiteral("old")); });
      oldPosted = true;
    });
    started.acquire();
    const std::string mode = how;
    if (mode == "cancel") {
      job.Cancel();
      EXPECT_TRUE(job.IsCancelled());
    } else if (mode == "abandon") {
      job.Abandon();
      // The job counts as idle at once, even if the worker has not yet left its loop.
      EXPECT_FALSE(job.IsRunning());
    } else {
      job.Start([&](const Job::Context& context) { context.Post([&] { seen.append(QStringLiteral("new")); }); });
    }
    if (mode == "abandon") {
      // Waits until the late post has been made and then flushes the queue, so an empty list means
      // it was dropped and not merely still on its way.
      ASSERT_TRUE(QTest::qWaitFor([&] { return oldPosted.load(); }, 5000));
      QCoreApplication::sendPostedEvents();
      EXPECT_TRUE(seen.isEmpty());
      EXPECT_EQ(finished.count(), 0);
      continue;
    }
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(seen, QStringList(mode == "cancel" ? "old" : "new"));
    // The second signal argument is the cancelled flag: true for the cancelled run, false for the
    // new run that replaced the old one. A Finished from the replaced run ahead of it would show
    // up here as true.
    EXPECT_EQ(finished.takeFirst().at(1).toBool(), mode == "cancel");
  }
}

TEST(Job, DestructorStopsAndWaitsForTheWorker) {
  std::atomic<bool> ended{false};
  std::binary_semaphore started(0);
  {
    Job job(QStringLiteral("TestJob"));
    job.Start([&](const Job::Context& context) {
      started.release();
      // The loop has no other exit, so ended can become true only if the destructor asks for the
      // stop, and is sure to be true after the scope only if it also waits.
      while (!context.Cancelled())
        QThread::msleep(1);
      ended = true;
    });
    started.acquire();
  }
  EXPECT_TRUE(ended);
}

// A job that may be left behind (a read stalled on a dead mount) lets its
// owner go at once; what the work posts afterwards goes nowhere.
TEST(Job, ALeftJobDoesNotHoldItsOwnersEnd) {
  // These live outside the inner scope because the worker outlives the Job and still uses them.
  std::binary_semaphore started(0), release(0);
  std::atomic<bool> ended{false};
  bool delivered = false;
  {
    Job job(QStringLiteral("TestJob"), nullptr, QThread::InheritPriority, Job::Ending::Leave);
    job.Start([&](const Job::Context& context) {
      started.release();
      // The worker is held here until after the Job is destroyed. A destructor that waited for it
      // would hang, since release is signalled after the scope.
      release.acquire();
      // The context has to stay usable although its Job no longer exists.
      context.Post([&] { delivered = true; });
      context.Report({});
      ended = true;
    });
    started.acquire();
  }
  release.release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended.load(); }, 5000));
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(delivered);
}
