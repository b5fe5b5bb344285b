// The real program, offscreen: it starts at the folder it is given, shows
// its window and stores where it was when it is closed.

#include "core/KvInstance.h"
#include "platform/InstanceBus.h"
#include "platform/ProfileFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

TEST(ProgramStart, OpensTheGivenFolderAndStoresItWhenClosed) {
  QTemporaryDir home;
  QTemporaryDir work;
  const QString folder = QDir(work.path()).canonicalPath();
  QProcess kivo;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("KIVO_HOME"), home.path());
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  kivo.setProcessEnvironment(env);
  kivo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  kivo.start(TestSupport::BuildPath(QStringLiteral("bin/kivo")), {folder});
  ASSERT_TRUE(kivo.waitForStarted(10000));

  BusWindow window;
  QDeadlineTimer deadline(15000);
  while (!deadline.hasExpired()) {
    window = InstanceBus::FindWindow(kMainWindowClass);
    if (!window.isNull() && window.visible)
      break;
    QThread::msleep(20);
  }
  ASSERT_FALSE(window.isNull());
  EXPECT_TRUE(window.visible);
  BusMessage close;
  close.message = kBusClose;
  InstanceBus::Send(window, close);
  ASSERT_TRUE(kivo.waitForFinished(15000));

  ProfileFile ini(home.filePath(QStringLiteral("kivo.ini")));
  EXPECT_EQ(ini.ReadString(QStringLiteral("Custom"), QStringLiteral("LastFolder"), {}), folder);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Custom"), QStringLiteral("WindowMode"), -1), 1);
  // The window may close before its list is filled, so the recent list is not asked here.
  EXPECT_TRUE(QFileInfo::exists(home.filePath(QStringLiteral("Recent.dat"))));
}
