/*
 * Translates between stored text, kinds of shell folder and what a view needs to show them.
 * Resolve takes the text apart, maps a moniker to a kind and checks real folders on disk, so a
 * FileSystem, Desktop or Home result named an existing folder at the time of the call.
 * VirtualChildren builds its entries from the same kinds, names and monikers, and IconOf picks the
 * picture for such an entry. Folder checks and drive lists are not kept here; each call asks
 * again.
 */
#include "platform/shell/ShellNamespace.h"

#include "platform/SystemInfo.h"

#include "platform/MountTable.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString Clean(const QString& path) { return QDir::cleanPath(path); }

// "::{GUID}" and what follows it ("", or "/sub/path" with either delimiter).
bool SplitMoniker(const QString& text, QString* moniker, QString* rest) {
  // With "::{}\a\b" close is 3, so moniker becomes "::{}" and rest becomes "a/b". Upper-casing
  // lets a GUID in lower case match the ShellMoniker constants. Resolve adds its own slash, so the
  // leading ones are dropped.
  const int close = text.indexOf(QLatin1Char('}'));
  if (!text.startsWith(QLatin1String("::{")) || close < 0)
    return false;
  *moniker = text.left(close + 1).toUpper();
  *rest = text.mid(close + 1);
  rest->replace(QLatin1Char('\\'), QLatin1Char('/'));
  while (rest->startsWith(QLatin1Char('/')))
    rest->remove(0, 1);
  return true;
}

std::optional<ShellNamespace::Location> ExistingFolder(ShellNamespace::Kind kind, const QString& path) {
  // False for a missing path and for a plain file; a symbolic link to a folder passes.
  if (!QFileInfo(path).isDir())
    return std::nullopt;
  return ShellNamespace::Location{kind, Clean(path)};
}

}  // namespace

QString ShellNamespace::HomePath() { return Clean(QDir::homePath()); }

QString ShellNamespace::DesktopPath() {
  const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  // The location may be empty or name a folder that was never made. Both fall back to home, so
  // DesktopPath and HomePath can be equal.
  if (!desktop.isEmpty() && QFileInfo(desktop).isDir())
    return Clean(desktop);
  return HomePath();
}

QString ShellNamespace::TrashFilesPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash/files");
}

QString ShellNamespace::TrashInfoPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash/info");
}

bool ShellNamespace::IsMoniker(const QString& text) { return text.startsWith(QLatin1String("::{")); }

std::optional<ShellNamespace::Location> ShellNamespace::Resolve(const QString& pathOrMoniker) {
  QString moniker;
  QString rest;
  if (!SplitMoniker(pathOrMoniker, &moniker, &rest)) {
    // Text that starts with "::{" but has no "}" ends up here too and is refused as not absolute.
    if (!QDir::isAbsolutePath(pathOrMoniker))
      return std::nullopt;
    return ExistingFolder(Kind::FileSystem, pathOrMoniker);
  }
  // A sub-path changes the kind: "::{}" is the Desktop itself, "::{}/a" is the plain folder a
  // inside it.
  if (moniker == QLatin1String(ShellMoniker::Desktop))
    return rest.isEmpty() ? ExistingFolder(Kind::Desktop, DesktopPath())
                          : ExistingFolder(Kind::FileSystem, DesktopPath() + QLatin1Char('/') + rest);
  if (moniker == QLatin1String(ShellMoniker::MyDocuments))
    return rest.isEmpty() ? ExistingFolder(Kind::Home, HomePath())
                          : ExistingFolder(Kind::FileSystem, HomePath() + QLatin1Char('/') + rest);
  // The kinds left have no folder of their own here, so there is nothing a sub-path could be
  // joined to.
  if (!rest.isEmpty())
    return std::nullopt;
  if (moniker == QLatin1String(ShellMoniker::MyComputer))
    return Location{Kind::MyComputer, {}};
  if (moniker == QLatin1String(ShellMoniker::Network))
    return Location{Kind::Network, {}};
  if (moniker == QLatin1String(ShellMoniker::RecycleBin))
    return Location{Kind::Trash, {}};
  return std::nullopt;
}

QString ShellNamespace::MonikerOf(Kind kind) {
  switch (kind) {
    case Kind::Desktop: return QLatin1String(ShellMoniker::Desktop);
    case Kind::Home: return QLatin1String(ShellMoniker::MyDocuments);
    case Kind::MyComputer: return QLatin1String(ShellMoniker::MyComputer);
    case Kind::Network: return QLatin1String(ShellMoniker::Network);
    case Kind::Trash: return QLatin1String(ShellMoniker::RecycleBin);
    case Kind::FileSystem: break;
  }
  return {};
}

QString ShellNamespace::DisplayName(Kind kind) {
  switch (kind) {
    case Kind::Desktop: return QStringLiteral("デスクトップ");
    case Kind::Home: return QStringLiteral("ホーム");
    case Kind::MyComputer: return QStringLiteral("コンピュータ");
    case Kind::Network: return QStringLiteral("ネットワーク");
    case Kind::Trash: return QStringLiteral("ごみ箱");
    case Kind::FileSystem: break;
  }
  return {};
}

namespace {
QString DriveIconName(const Volume& volume) {
  // The first match wins: a removable optical volume gets the disc icon, a removable network
  // volume the remote one.
  if (volume.optical)
    return QStringLiteral("media-optical");
  if (volume.network)
    return QStringLiteral("folder-remote");
  if (volume.removable)
    return QStringLiteral("drive-removable-media");
  return QStringLiteral("drive-harddisk");
}
}  // namespace

QList<ShellNamespace::VirtualItem> ShellNamespace::VirtualChildren(Kind kind) {
  QList<VirtualItem> items;
  switch (kind) {
    case Kind::Desktop:
      // Home alone carries a path here, which makes the tree read its sub-folders from disk; its
      // moniker still serves as its key.
      items.append({Kind::Home, DisplayName(Kind::Home), HomePath(), MonikerOf(Kind::Home), {}});
      items.append({Kind::MyComputer, DisplayName(Kind::MyComputer), {}, MonikerOf(Kind::MyComputer), {}});
      items.append({Kind::Network, DisplayName(Kind::Network), {}, MonikerOf(Kind::Network), {}});
      items.append({Kind::Trash, DisplayName(Kind::Trash), {}, MonikerOf(Kind::Trash), {}});
      break;
    case Kind::MyComputer:
      for (const Volume& volume : MountTable::Drives())
        items.append({Kind::FileSystem, volume.displayName(), volume.rootPath, {}, DriveIconName(volume)});
      break;
    case Kind::Network:
      // The MyComputer case does not filter, so a network volume is listed in both places.
      for (const Volume& volume : MountTable::Drives())
        if (volume.network)
          items.append({Kind::FileSystem, volume.displayName(), volume.rootPath, {}, DriveIconName(volume)});
      break;
    case Kind::Home:
    case Kind::Trash:
    case Kind::FileSystem: break;
  }
  return items;
}

QIcon ShellNamespace::IconOf(const VirtualItem& item) {
  // Built on first use and then kept; it supplies the fallback when the theme lacks the named
  // icon.
  static const QFileIconProvider provider;
  switch (item.kind) {
    case Kind::Desktop:
      return QIcon::fromTheme(QStringLiteral("user-desktop"), provider.icon(QFileIconProvider::Desktop));
    case Kind::Home: return QIcon::fromTheme(QStringLiteral("user-home"), provider.icon(QFileIconProvider::Folder));
    case Kind::MyComputer:
      return QIcon::fromTheme(QStringLiteral("computer"), provider.icon(QFileIconProvider::Computer));
    case Kind::Network:
      return QIcon::fromTheme(QStringLiteral("network-workgroup"), provider.icon(QFileIconProvider::Network));
    case Kind::Trash: return QIcon::fromTheme(QStringLiteral("user-trash"), provider.icon(QFileIconProvider::Trashcan));
    case Kind::FileSystem: break;
  }
  // FileSystem entries get here: a filled iconName marks a drive, an empty one a plain folder.
  if (!item.iconName.isEmpty())
    return QIcon::fromTheme(item.iconName, provider.icon(QFileIconProvider::Drive));
  return QIcon::fromTheme(QStringLiteral("folder"), provider.icon(QFileIconProvider::Folder));
}
