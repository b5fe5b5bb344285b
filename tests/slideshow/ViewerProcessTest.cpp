// "/VIEWER" between real kivo processes, offscreen: the second start hands
// its file to the running viewer and ends.

#include "core/KvInstance.h"
#include "platform/InstanceBus.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Checks the condition before the deadline, so one that already holds returns without a pause.
// Between checks it handles this process's own events and then sleeps for 20 ms.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 15000) {
  QDeadlineTimer deadline(timeoutMs);
  while (!condition()) {
    if (deadline.hasExpired())
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(20);
  }
  return true;
}

// A snapshot taken afresh at each call, so it can be polled through WaitFor. Viewers that are not
// visible yet are included.
QList<BusWindow> Viewers() {
  QList<BusWindow> found;
  for (const BusWindow& window : InstanceBus::Windows())
    if (window.className == kViewerWindowClass)
      found.append(window);
  return found;
}

// Runs real processes that share one bus folder with the test, so all of them find each other and
// no one else.
class ViewerProcess : public ::testing::Test {
protected:
  void SetUp() override {
    previousRuntime_ = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
  }
  void TearDown() override {
    // Each window still on the bus is asked to close, which must happen before the variable is put
    // back. A process that has not ended after 5 seconds is killed.
    for (const BusWindow& window : InstanceBus::Windows()) {
      BusMessage close;
      close.message = kBusClose;
      InstanceBus::Send(window, close);
    }
    for (auto& process : processes_)
      if (process->state() != QProcess::NotRunning && !process->waitForFinished(5000))
        process->kill();
    qputenv("XDG_RUNTIME_DIR", previousRuntime_);
  }

  QProcess* Start(const QStringList& arguments) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KIVO_HOME", home_.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", runtime_.path());
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(TestSupport::BuildPath("bin/kivo"), arguments);
    EXPECT_TRUE(process->waitForStarted(10000));
    processes_.push_back(std::move(process));
    // The fixture owns the process. The pointer stays valid when more are started, as the vector
    // moves only the unique_ptrs.
    return processes_.back().get();
  }

  QTemporaryDir runtime_;
  QByteArray previousRuntime_;
  QTemporaryDir home_;
  QTemporaryDir pictures_;
  std::vector<std::unique_ptr<QProcess>> processes_;
};

TEST_F(ViewerProcess, ASecondViewerStartReusesTheWindowAndEnds) {
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(Qt::red);
  const QString a = pictures_.filePath("a.png");
  ASSERT_TRUE(picture.save(a));
  ASSERT_TRUE(picture.save(pictures_.filePath("b.png")));

  QProcess* first = Start({"/VIEWER", a});
  // A viewer may be on the bus before it is visible, so both are awaited.
  ASSERT_TRUE(WaitFor([] { return Viewers().size() == 1 && Viewers().first().visible; }));
  const BusWindow viewer = Viewers().first();
  EXPECT_EQ(viewer.pid, first->processId());

  QProcess* second = Start({"/VIEWER", pictures_.filePath("b.png")});
  // The second process must end by itself with code 0 and leave one viewer, still run by the first
  // process.
  ASSERT_TRUE(second->waitForFinished(15000));
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_EQ(Viewers().size(), 1);
  EXPECT_EQ(first->state(), QProcess::Running);

  // The viewer's settings land in the program's settings file when it closes.
  BusMessage close;
  close.message = kBusClose;
  ASSERT_TRUE(InstanceBus::Send(viewer, close));
  // The file is read only after the process has ended, when its settings have been written.
  ASSERT_TRUE(first->waitForFinished(15000));
  QFile ini(QDir(home_.path()).filePath("kivo.ini"));
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly)) << qPrintable(ini.fileName());
  EXPECT_TRUE(ini.readAll().contains("[SlideShow.Custom]"));
}

TEST_F(ViewerProcess, AViewerSwitchWithoutAFileIsAMainStart) {
  Start({"/VIEWER"});
  // Waits for a main window first; checking for viewers earlier would pass merely because nothing
  // had started yet.
  ASSERT_TRUE(WaitFor([] {
    for (const BusWindow& window : InstanceBus::Windows())
      if (window.className == kMainWindowClass)
        return true;
    return false;
  }));
  EXPECT_TRUE(Viewers().isEmpty());
}

}  // namespace
