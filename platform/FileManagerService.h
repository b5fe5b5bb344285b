#pragma once
// The desktop's "show in folder" service (org.freedesktop.FileManager1 on
// the session bus): a browser or another program asks to show folders, to
// show items in their folder or to show their properties. The service turns
// each URI into a local path, or the nearest existing folder when the item
// is gone, and hands it to the owner through the signals. While several
// processes of ours run, the first holds the name and the others queue for
// it, so the next one takes over when the first ends.
// Threading: UI thread only.

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

class FileManagerService : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
  static constexpr const char* kServiceName = "org.freedesktop.FileManager1";
  static constexpr const char* kObjectPath = "/org/freedesktop/FileManager1";

  explicit FileManagerService(QObject* parent = nullptr);
  ~FileManagerService() override;

  // Registers the object and asks for the name on connection; false when
  // the bus cannot be reached. The name may come later (queued).
  bool Register(const QDBusConnection& connection = QDBusConnection::sessionBus());
  bool OwnsName() const;

  // What a URI (file:// or a plain path) stands for here: the local path
  // when it exists, else the nearest existing folder above it; empty for
  // other schemes.
  static QString LocalPath(const QString& uri);

public Q_SLOTS:
  Q_SCRIPTABLE void ShowFolders(const QStringList& uris, const QString& startupId);
  Q_SCRIPTABLE void ShowItems(const QStringList& uris, const QString& startupId);
  Q_SCRIPTABLE void ShowItemProperties(const QStringList& uris, const QString& startupId);

Q_SIGNALS:
  // A folder to show (existing).
  void FolderRequested(const QString& folder);
  // An item to show focused in its folder; item is empty when only its
  // nearest existing folder is left.
  void ItemRequested(const QString& folder, const QString& item);
  void PropertiesRequested(const QString& path);

private:
  QDBusConnection connection_;
  bool registered_ = false;
};
