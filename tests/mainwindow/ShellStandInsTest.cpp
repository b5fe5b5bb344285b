// The window's stand-ins for the shell's own windows: the find-files window,
// and another program's "show in folder" request over the session bus, which
// brings the window to the item, focused.

#include "mainwindow/UKivo.h"

#include "platform/FileManagerService.h"
#include "platform/shell/FindFilesWindow.h"
#include "platform/shell/ShellListView.h"
#include "platform/Prompt.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDeadlineTimer>
#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

// Runs a private session bus so the test neither needs nor disturbs the desktop's own. The window
// offers the file manager service there, and a second connection plays the other program.
TEST(FileManagerRequest, ShowItemsOnTheSessionBusFocusesTheFileInTheWindow) {
  if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
    GTEST_SKIP() << "no dbus-daemon";
  QProcess daemon;
  daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
  // Started is not enough: the address is read from the daemon's output, so its first line must
  // have arrived.
  ASSERT_TRUE(daemon.waitForStarted(5000) && daemon.waitForReadyRead(5000));
  const QByteArray address = daemon.readLine().trimmed();
  // Before the window's first use of the session bus, which Qt keeps.
  qputenv("DBUS_SESSION_BUS_ADDRESS", address);

  TestSupport::TempHome home;
  QTemporaryDir work;
  // Canonical, because the window's paths are compared as strings and the temporary folder may lie
  // behind a symbolic link.
  const QString root = QDir(work.path()).canonicalPath();
  QDir().mkpath(root + "/start");
  QDir().mkpath(root + "/downloads");
  const QString file = root + "/downloads/report.pdf";
  QFile(file).open(QIODevice::WriteOnly);

  TFKivo window({root + "/start"});
  // The window lives on the stack and must not be deleted by close().
  window.setAttribute(Qt::WA_DeleteOnClose, false);
  window.show();
  // A connection of its own with its own name, so the request really travels over the bus instead
  // of staying within the window's connection.
  QDBusConnection client = QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("client"));
  ASSERT_TRUE(client.isConnected());
  // A call sent before the service name is registered would find no receiver.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return client.interface()->isServiceRegistered(QLatin1String(FileManagerService::kServiceName)).value(); },
      15000));

  QDBusMessage call = QDBusMessage::createMethodCall(FileManagerService::kServiceName, FileManagerService::kObjectPath,
                                                     FileManagerService::kServiceName, QStringLiteral("ShowItems"));
  // ShowItems takes file URIs, not paths, followed by a startup id, left empty here.
  call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
  // Sent without blocking, since the window answering it runs in this same process and needs the
  // event loop that the wait below keeps turning.
  client.asyncCall(call);
  // Generous: the window lists the new folder and focuses the file on a busy machine too.
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.FocusedFile() == file; }, 15000));
  EXPECT_EQ(window.CurrentFolder(), root + "/downloads");

  // The window and the client leave the bus before its daemon is killed.
  window.close();
  QDBusConnection::disconnectFromBus(QStringLiteral("client"));
  daemon.kill();
  daemon.waitForFinished(5000);
}

// Both routes, the menu command and Ctrl+F with the list focused, are tried. The window must have
// reached its folder first, because the look-in field is filled from the current folder.
TEST(FindFiles, TheFindCommandAndCtrlFInTheListOpenTheWindowForTheCurrentFolder) {
  TestSupport::TempHome home;
  QTemporaryDir work;
  const QString root = QDir(work.path()).canonicalPath();
  TFKivo window({root});
  window.setAttribute(Qt::WA_DeleteOnClose, false);
  window.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.CurrentFolder() == root; }));

  QAction* find = window.Command("mnFind");
  ASSERT_TRUE(find->isEnabled());
  find->trigger();
  QList<FindFilesWindow*> windows = window.findChildren<FindFilesWindow*>();
  ASSERT_EQ(windows.size(), 1);
  EXPECT_EQ(windows.first()->edtLookIn->text(), root);
  // Closed so that the key below is tested with one find window expected again.
  windows.first()->close();

  window.ShellListView1->setFocus();
  QTest::keyClick(window.ShellListView1, Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.findChildren<FindFilesWindow*>().size() == 1; }));
}
