#pragma once
// One row of a folder listing as the lister reads it: raw values only; the
// texts (type name, date) are made when a row is painted.

#include <QString>
#include <sys/types.h>

struct FolderEntry {
  QString name;
  qint64 size = 0;       // bytes; for folders the folder size once known, else -1
  qint64 mtimeSecs = 0;  // seconds since the epoch, converted only for painted rows
  mode_t mode = 0;
  bool isDir = false;
  bool isLink = false;
  // Virtual items (Home, My Computer ...) and mount points carry these.
  QString moniker;
  QString targetPath;  // absolute path when the entry is not inside the listed folder
  QString typeName;    // filled lazily from the MIME database
  int iconIndex = -1;  // ShellIcons index, filled lazily
  int thumbPos = -1;   // slot for the tile provider; -1 after creation or rename
};
