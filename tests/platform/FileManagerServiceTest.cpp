/*
 * A file manager service is called over a real D-Bus connection and has to answer with signals
 * that carry local paths. The test starts its own bus daemon and opens two connections to it, one
 * for the service and one for the client. Both ends live in the same thread, so calls are sent
 * without blocking and are handled while a signal spy waits. A separate table checks the
 * conversion from URI to path.
 */
#include "platform/FileManagerService.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace {
// A session bus of the test's own, so no desktop's file manager answers.
class PrivateBus {
public:
  // If the program is missing or does not start in time, address_ stays empty and Ok reports
  // false. The daemon prints its address as a line on standard output, which is where the clients
  // get it.
  PrivateBus() {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
      return;
    daemon_.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
    if (daemon_.waitForStarted(5000) && daemon_.waitForReadyRead(5000))
      address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
  }
  // The names are those the test passes to Connect. Both connections are closed before the daemon
  // is killed.
  ~PrivateBus() {
    QDBusConnection::disconnectFromBus(QStringLiteral("service"));
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    daemon_.kill();
    daemon_.waitForFinished(5000);
  }
  bool Ok() const { return !address_.isEmpty(); }
  QDBusConnection Connect(const QString& name) const { return QDBusConnection::connectToBus(address_, name); }

private:
  QProcess daemon_;
  QString address_;
};

void Call(const QDBusConnection& client, const char* method, const QStringList& uris) {
  QDBusMessage call = QDBusMessage::createMethodCall(FileManagerService::kServiceName, FileManagerService::kObjectPath,
                                                     FileManagerService::kServiceName, method);
  call << uris << QString();
  // A blocking call would stop the thread that has to serve it.
  client.asyncCall(call);
}
}  // namespace

TEST(FileManagerService, AnswersShowItemsAndFoldersOnTheBusWithLocalPaths) {
  PrivateBus bus;
  if (!bus.Ok())
    GTEST_SKIP() << "no dbus-daemon";
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("download 1.zip"));
  // Creates an empty file; the temporary object closes it at the end of the statement.
  QFile(file).open(QIODevice::WriteOnly);
  FileManagerService service;
  ASSERT_TRUE(service.Register(bus.Connect(QStringLiteral("service"))));
  EXPECT_TRUE(service.OwnsName());
  const QDBusConnection client = bus.Connect(QStringLiteral("client"));

  QSignalSpy items(&service, &FileManagerService::ItemRequested);
  Call(client, "ShowItems", {QUrl::fromLocalFile(file).toString()});
  ASSERT_TRUE(items.wait(5000));
  EXPECT_EQ(items.first().at(0).toString(), dir.path());
  EXPECT_EQ(items.first().at(1).toString(), file);

  // A gone item shows its nearest existing folder, unfocused.
  Call(client, "ShowItems", {QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone/deeper/x.txt"))).toString()});
  // Three levels are missing, so the search climbs past gone/deeper and gone to the folder that
  // exists. The empty second argument means there is no item to focus.
  ASSERT_TRUE(items.wait(5000));
  EXPECT_EQ(items.last().at(0).toString(), dir.path());
  EXPECT_EQ(items.last().at(1).toString(), QString());

  QSignalSpy folders(&service, &FileManagerService::FolderRequested);
  Call(client, "ShowFolders", {QUrl::fromLocalFile(dir.path()).toString(), QStringLiteral("https://example.org/")});
  ASSERT_TRUE(folders.wait(5000));
  // Only the first request is checked; the web address next to it has no local path.
  EXPECT_EQ(folders.first().at(0).toString(), dir.path());
}

TEST(FileManagerService, LocalPathsOfUris) {
  QTemporaryDir dir;
  QDir(dir.path()).mkdir(QStringLiteral("sub"));
  // Dots in a path are resolved, a missing tail is cut back to an existing folder, and other
  // schemes or relative paths give an empty string.
  const struct {
    QString uri;
    QString path;
  } cases[] = {
      {QUrl::fromLocalFile(dir.path() + "/sub").toString(), dir.path() + "/sub"},
      {dir.path() + "/sub/../sub", dir.path() + "/sub"},
      {QUrl::fromLocalFile(dir.path() + "/sub/missing/file").toString(), dir.path() + "/sub"},
      {QStringLiteral("https://example.org/a"), QString()},
      {QStringLiteral("relative/path"), QString()},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FileManagerService::LocalPath(c.uri), c.path) << c.uri.toStdString();
}
