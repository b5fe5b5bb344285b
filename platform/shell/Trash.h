#pragma once
// The freedesktop trash: files go to $XDG_DATA_HOME/Trash on the home
// device, else to the top folder's .Trash-$uid, each with its .trashinfo.
// The info file is written first (exclusively) and the file then renamed,
// so a failure leaves the file where it was. Pure logic; any thread.

#include <QDateTime>
#include <QString>

class Trash {
public:
  // The trash folder (holding files/ and info/) that would take path.
  static QString TrashDirFor(const QString& path);
  // Moves path into the trash; false with errorText set when it stays.
  static bool MoveToTrash(const QString& path, QString* errorText = nullptr);
  // The .trashinfo content for a file of path deleted at the given time.
  static QByteArray InfoText(const QString& originalPath, const QDateTime& deleted);
};
