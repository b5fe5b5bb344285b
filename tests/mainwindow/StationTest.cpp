// The hot-key station with real processes: it keeps a hidden main window
// ready, a second station ends at once, and closing the station closes the
// hidden window with it.

#include "core/KvInstance.h"
#include "platform/InstanceBus.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

namespace {
// Polls by sleeping and runs no event loop: what it waits for happens in other processes. Returns
// false once the time is up.
bool WaitUntil(const std::function<bool()>& condition, int ms = 15000) {
  QDeadlineTimer deadline(ms);
  while (!condition()) {
    if (deadline.hasExpired())
      return false;
    QThread::msleep(20);
  }
  return true;
}

// Counts main windows that are on the bus but not visible; the comparison adds 1 or 0.
int HiddenMainWindows() {
  int count = 0;
  for (const BusWindow& window : InstanceBus::Windows())
    count += window.className == kMainWindowClass && !window.visible;
  return count;
}
}  // namespace

TEST(Station, StartsAHiddenWindowEndsASecondStationAndClosesWithItsWindow) {
  QTemporaryDir home;
  // Both stations get the same home and the same offscreen platform, so the second meets the first
  // and no display is needed.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("KIVO_HOME"), home.path());
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  const auto start = [&](QProcess& process) {
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(TestSupport::BuildPath(QStringLiteral("bin/kivo")), {QStringLiteral("/STATION")});
  };
  QProcess station;
  start(station);
  ASSERT_TRUE(station.waitForStarted(10000));
  // The station announces itself first; its spare main window may take longer and is waited for
  // separately.
  ASSERT_TRUE(WaitUntil([] { return !InstanceBus::FindWindow(kStationWindowClass).isNull(); }));
  ASSERT_TRUE(WaitUntil([] { return HiddenMainWindows() == 1; }));

  QProcess second;
  start(second);
  // Ending with code 0 means that it gave way to the first station, not that it failed.
  ASSERT_TRUE(second.waitForFinished(10000));
  EXPECT_EQ(second.exitCode(), 0);

  // Asks the station to close over the bus, as another instance would, rather than killing the
  // process, which would skip its clean-up.
  BusMessage close;
  close.message = kBusClose;
  ASSERT_TRUE(InstanceBus::Post(InstanceBus::FindWindow(kStationWindowClass), close));
  ASSERT_TRUE(station.waitForFinished(15000));
  EXPECT_TRUE(WaitUntil([] { return HiddenMainWindows() == 0; }));
}
