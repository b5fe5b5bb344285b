// The instance protocol between real kivo processes, offscreen.

#include "core/KvInstance.h"
#include "platform/InstanceBus.h"
#include "platform/ProfileFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QTest>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <memory>
#include <vector>

namespace {

// A real program starts, registers and answers within this.
constexpr int kProcessWait = 15000;

// Takes a new listing from the bus on each call, so tests can poll it while other processes start
// and stop. The class check keeps other kinds of bus window out of the counts.
QList<BusWindow> MainWindows(bool visible) {
  QList<BusWindow> found;
  for (const BusWindow& window : InstanceBus::Windows())
    if (window.className == kMainWindowClass && window.visible == visible)
      found.append(window);
  return found;
}

// Processes started in one test share home_ as their KIVO_HOME. The window listing is not narrowed
// to the processes of one test, so the exact counts hold only when TearDown has closed what the
// previous test left behind.
class InstanceProtocol : public ::testing::Test {
protected:
  // The returned pointer stays owned by processes_. It remains valid when the vector grows,
  // because only the unique_ptr moves, not the QProcess.
  QProcess* Start(const QStringList& arguments) {
    auto process = std::make_unique<QProcess>();
    // setProcessEnvironment replaces the child's whole environment, so the two variables are added
    // to a copy of the current one.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KIVO_HOME", home_.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(TestSupport::BuildPath("bin/kivo"), arguments);
    EXPECT_TRUE(process->waitForStarted(10000));
    processes_.push_back(std::move(process));
    return processes_.back().get();
  }

  // The state is checked first because waitForFinished returns false for a process that has
  // already ended.
  static bool Finished(QProcess* process, int timeoutMs = 15000) {
    return process->state() == QProcess::NotRunning || process->waitForFinished(timeoutMs);
  }

  static void Close(const BusWindow& window) {
    BusMessage close;
    close.message = kBusClose;
    InstanceBus::Send(window, close);
  }

  // Hidden windows get the close message too. A process that still runs after five seconds is
  // killed, so that it cannot show up in the next test.
  void TearDown() override {
    for (const BusWindow& window : InstanceBus::Windows())
      Close(window);
    for (auto& process : processes_)
      if (!Finished(process.get(), 5000))
        process->kill();
  }

  // Declared before processes_ and so destroyed after it: a QProcess destructor stops its child
  // while the folder still exists.
  QTemporaryDir home_;
  std::vector<std::unique_ptr<QProcess>> processes_;
};

TEST_F(InstanceProtocol, WithoutAHiddenInstanceAStartOpensAVisibleWindow) {
  QProcess* kivo = Start({});
  ASSERT_TRUE(QTest::qWaitFor([] { return MainWindows(true).size() == 1; }, kProcessWait));
  EXPECT_TRUE(FindHiddenInstance().isNull());  // a visible window is never the hidden one
  Close(MainWindows(true).first());
  EXPECT_TRUE(Finished(kivo));
  EXPECT_EQ(kivo->exitCode(), 0);
}

TEST_F(InstanceProtocol, SilentWithAHiddenInstanceExitsAtOnce) {
  Start({"/SILENT"});
  ASSERT_TRUE(QTest::qWaitFor([] { return MainWindows(false).size() == 1; }, kProcessWait));
  const BusWindow hidden = FindHiddenInstance();
  EXPECT_EQ(hidden.id, MainWindows(false).first().id);
  QProcess* second = Start({"/SILENT"});
  EXPECT_TRUE(Finished(second));
  EXPECT_EQ(second->exitCode(), 0);
  // The second silent start leaves no window of its own, hidden or visible.
  EXPECT_EQ(MainWindows(false).size(), 1);
  EXPECT_TRUE(MainWindows(true).isEmpty());
}

TEST_F(InstanceProtocol, APathIsHandedToTheHiddenInstanceWhichShowsAndTheNewProcessStaysHidden) {
  QTemporaryDir target;
  Start({"/SILENT"});
  ASSERT_TRUE(QTest::qWaitFor([] { return MainWindows(false).size() == 1; }, kProcessWait));
  // Kept before the hand-over, because the same window is then listed as visible and only its id
  // still identifies it.
  const QString resident = MainWindows(false).first().id;

  Start({target.path()});
  ASSERT_TRUE(
      QTest::qWaitFor([] { return MainWindows(true).size() == 1 && MainWindows(false).size() == 1; }, kProcessWait));
  // The roles have swapped: the resident's window is now visible, and the new process supplies the
  // hidden one.
  EXPECT_EQ(MainWindows(true).first().id, resident);
  EXPECT_NE(FindHiddenInstance().id, resident);

  // The shown window went to the handed-over folder: it says so when it closes.
  Close(MainWindows(true).first());
  ASSERT_TRUE(QTest::qWaitFor([] { return MainWindows(true).isEmpty(); }, kProcessWait));
  // Polled below, since the entry may reach the ini file only after the window has left the bus.
  ProfileFile ini(home_.filePath("kivo.ini"));
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return ini.ReadString("Custom", "LastFolder", "") == target.path(); }, kProcessWait));
}

TEST_F(InstanceProtocol, CloseEndsTheHiddenInstance) {
  QProcess* resident = Start({"/SILENT"});
  ASSERT_TRUE(QTest::qWaitFor([] { return MainWindows(false).size() == 1; }, kProcessWait));
  QProcess* closer = Start({"/CLOSE"});
  EXPECT_TRUE(Finished(closer));
  EXPECT_TRUE(Finished(resident));
  EXPECT_TRUE(QTest::qWaitFor([] { return InstanceBus::Windows().isEmpty(); }, kProcessWait));
}

TEST_F(InstanceProtocol, AWindowOfADeadProcessIsForgotten) {
  QProcess* resident = Start({"/SILENT"});
  ASSERT_TRUE(QTest::qWaitFor([] { return MainWindows(false).size() == 1; }, kProcessWait));
  resident->kill();
  // Waiting also reaps the child. Until then its process id would still exist as a zombie.
  ASSERT_TRUE(Finished(resident));
  EXPECT_TRUE(FindHiddenInstance().isNull());
  // A start now finds no resident instance and opens a visible window.
  Start({});
  EXPECT_TRUE(QTest::qWaitFor([] { return MainWindows(true).size() == 1; }, kProcessWait));
}

}  // namespace
