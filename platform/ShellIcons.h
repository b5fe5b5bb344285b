#pragma once
// The system image lists: icons from the icon theme by MIME type, kept in a
// 16 x 16 and a 32 x 32 list with stable indexes (one index per MIME type),
// and type names from the MIME comments. UI thread only.

#include <QHash>
#include <QIcon>
#include <QList>
#include <QMimeDatabase>
#include <QPixmap>
#include <QString>

class ShellIcons {
public:
  static ShellIcons& Instance();
  static constexpr int SmallSize = 16;
  static constexpr int LargeSize = 32;

  // Index of the path's icon in both image lists. A path that is neither an
  // existing file nor folder is looked up by its name alone.
  int IconIndex(const QString& path);
  // As IconIndex, for a MIME type name ("inode/directory" for folders).
  int IconIndexForType(const QString& mimeType);
  QPixmap Pixmap(int index, bool large) const;
  QIcon Icon(int index) const;
  QIcon IconFor(const QString& path) { return Icon(IconIndex(path)); }
  const QList<QPixmap>& ImageList(bool large) const { return large ? large_ : small_; }

  // MIME type by name (content is never read, so listing stays fast).
  static QMimeType TypeOf(const QString& path);
  static QString TypeName(const QString& path);

private:
  ShellIcons() = default;
  QIcon ThemeIcon(const QMimeType& type) const;

  QHash<QString, int> indexByType_;
  QList<QPixmap> small_;
  QList<QPixmap> large_;
  QList<QIcon> icons_;
};
