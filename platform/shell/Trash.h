#pragma once
// The freedesktop trash: files go to $XDG_DATA_HOME/Trash on the home
// device, else to the top folder's .Trash-$uid, each with its .trashinfo.
// The info file is written first (exclusively) and the file then renamed,
// so a failure leaves the file where it was. Pure logic; any thread.

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// One thing in a trash, as its .trashinfo records it.
struct TrashedItem {
  QString filePath;      // where it lies, in the trash's files/
  QString infoPath;      // its .trashinfo
  QString originalPath;  // absolute
  QDateTime deleted;
};

class Trash {
public:
  // Every trash of the user that exists: the home trash first, then those
  // at the top folders of the mounted volumes.
  static QStringList TrashDirs();
  // Which mounted volumes' own trashes count, by the volume's root; every
  // one when none is set. Tests narrow it to volumes of their own, so that
  // they neither list nor empty the trashes on the machine's real drives.
  // Set it before any trash work starts.
  static void SetVolumeFilter(std::function<bool(const QString& rootPath)> accept);
  // Everything in those trashes that has its .trashinfo.
  static QList<TrashedItem> Items();
  // The item lying at filePath (a path in some trash's files/).
  static std::optional<TrashedItem> ItemAt(const QString& filePath);
  static bool IsInTrash(const QString& path);
  // Puts item back where it was, making missing folders; a name that exists
  // there again gets "name (2).ext", never an overwrite. On failure the item
  // stays in the trash and errorText says why.
  static bool Restore(const TrashedItem& item, QString* restoredPath = nullptr, QString* errorText = nullptr);
  // What every trash holds (paths in their files/ folders), for emptying.
  static QStringList Contents();
  // Removes the .trashinfo of a path in a trash's files/ once it is gone.
  static void ForgetInfo(const QString& filePath);

  // The trash folder (holding files/ and info/) that would take path.
  static QString TrashDirFor(const QString& path);
  // Moves path into the trash; false with errorText set when it stays.
  static bool MoveToTrash(const QString& path, QString* errorText = nullptr);
  // The .trashinfo content for a file of path deleted at the given time.
  static QByteArray InfoText(const QString& originalPath, const QDateTime& deleted);
};
