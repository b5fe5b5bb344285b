/*
 * Answers D-Bus requests to reveal files by turning each URI into a local path and emitting a
 * signal for it. Register exports the object before it asks for the name, so a caller that finds
 * the name also finds the object. The three slots share LocalPath and skip a URI for which it
 * returns an empty path.
 */
#include "platform/FileManagerService.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

FileManagerService::FileManagerService(QObject* parent)
    : QObject(parent), connection_(QStringLiteral("kivo-unconnected")) {}

FileManagerService::~FileManagerService() {
  if (!registered_)
    return;
  connection_.unregisterObject(QLatin1String(kObjectPath));
  connection_.unregisterService(QLatin1String(kServiceName));
}

bool FileManagerService::Register(const QDBusConnection& connection) {
  connection_ = connection;
  if (!connection_.isConnected() || !connection_.interface())
    return false;
  if (!connection_.registerObject(QLatin1String(kObjectPath), this, QDBusConnection::ExportScriptableSlots))
    return false;
  registered_ = true;
  const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
      connection_.interface()->registerService(QLatin1String(kServiceName), QDBusConnectionInterface::QueueService,
                                               QDBusConnectionInterface::DontAllowReplacement);
  return reply.isValid();
}

bool FileManagerService::OwnsName() const {
  if (!registered_ || !connection_.interface())
    return false;
  // A valid reply in Register may only mean a place in the queue, so ownership is checked by
  // comparing the name's current owner with this connection's unique bus name.
  const QDBusReply<QString> owner = connection_.interface()->serviceOwner(QLatin1String(kServiceName));
  return owner.isValid() && owner.value() == connection_.baseService();
}

QString FileManagerService::LocalPath(const QString& uri) {
  QString path;
  if (uri.startsWith(QLatin1Char('/'))) {
    path = uri;
  } else {
    const QUrl url(uri);
    if (!url.isLocalFile())
      return {};
    path = url.toLocalFile();
  }
  path = QDir::cleanPath(path);
  if (!path.startsWith(QLatin1Char('/')))
    return {};
  // Climbs one folder at a time and stops at the root at the latest: with only /home/a present,
  // /home/a/b/c.txt becomes /home/a.
  while (path != QLatin1String("/") && !QFileInfo::exists(path))
    path = QFileInfo(path).absolutePath();
  return path;
}

void FileManagerService::ShowFolders(const QStringList& uris, const QString&) {
  for (const QString& uri : uris) {
    QString path = LocalPath(uri);
    if (path.isEmpty())
      continue;
    // A file asked for as a folder is answered with the folder that holds it.
    if (!QFileInfo(path).isDir())
      path = QFileInfo(path).absolutePath();
    Q_EMIT FolderRequested(path);
  }
}

void FileManagerService::ShowItems(const QStringList& uris, const QString&) {
  for (const QString& uri : uris) {
    const QString path = LocalPath(uri);
    if (path.isEmpty())
      continue;
    // A gone item leaves only its nearest folder, which is shown without focus.
    const QString asked = QDir::cleanPath(QUrl(uri).isLocalFile() ? QUrl(uri).toLocalFile() : uri);
    // LocalPath returns the cleaned path unchanged when the item exists, so a difference means it
    // climbed to a parent folder.
    if (path != asked)
      Q_EMIT ItemRequested(path, QString());
    else
      Q_EMIT ItemRequested(QFileInfo(path).absolutePath(), path);
  }
}

void FileManagerService::ShowItemProperties(const QStringList& uris, const QString&) {
  for (const QString& uri : uris) {
    const QString path = LocalPath(uri);
    if (!path.isEmpty())
      Q_EMIT PropertiesRequested(path);
  }
}
