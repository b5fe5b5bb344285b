/*
 * Gives a MIME type one index and keeps its icon and two pixmaps at that index in three parallel
 * lists. A path is first reduced to its type; IconIndexForType then returns the known index or
 * appends a new entry, which Pixmap and Icon read back. Entries are not removed, so an index stays
 * valid once handed out.
 */
#include "ShellIcons.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QStyle>

ShellIcons& ShellIcons::Instance() {
  static ShellIcons instance;
  return instance;
}

QMimeType ShellIcons::TypeOf(const QString& path) {
  static const QMimeDatabase database;
  const QFileInfo info(path);
  if (info.isDir())
    return database.mimeTypeForName(QStringLiteral("inode/directory"));
  // Matching by extension gives files that end alike the same type, and so the same index.
  return database.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
}

QString ShellIcons::TypeName(const QString& path) {
  if (path.isEmpty())
    return QString();
  const QMimeType type = TypeOf(path);
  return type.comment().isEmpty() ? type.name() : type.comment();
}

QIcon ShellIcons::ThemeIcon(const QMimeType& type) const {
  // Tries the type's own icon, then its generic one, then Qt's plain folder or file icon.
  QIcon icon = QIcon::fromTheme(type.iconName());
  if (icon.isNull())
    icon = QIcon::fromTheme(type.genericIconName());
  if (icon.isNull()) {
    static const QFileIconProvider provider;
    icon = provider.icon(type.name() == QStringLiteral("inode/directory") ? QFileIconProvider::Folder
                                                                          : QFileIconProvider::File);
  }
  return icon;
}

int ShellIcons::IconIndexForType(const QString& mimeType) {
  const auto found = indexByType_.constFind(mimeType);
  if (found != indexByType_.constEnd())
    return *found;
  static const QMimeDatabase database;
  const QIcon icon = ThemeIcon(database.mimeTypeForName(mimeType));
  // The size before appending is the new index: 0 for the first type, 1 for the second. All three
  // lists must grow together.
  const int index = static_cast<int>(icons_.size());
  icons_.append(icon);
  small_.append(icon.pixmap(SmallSize, SmallSize));
  large_.append(icon.pixmap(LargeSize, LargeSize));
  indexByType_.insert(mimeType, index);
  return index;
}

int ShellIcons::IconIndex(const QString& path) { return IconIndexForType(TypeOf(path).name()); }

QPixmap ShellIcons::Pixmap(int index, bool large) const {
  const QList<QPixmap>& list = large ? large_ : small_;
  // An index outside the list gives a null pixmap.
  return index >= 0 && index < list.size() ? list[index] : QPixmap();
}

QIcon ShellIcons::Icon(int index) const { return index >= 0 && index < icons_.size() ? icons_[index] : QIcon(); }
