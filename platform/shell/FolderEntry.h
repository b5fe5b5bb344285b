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
  QString typeName;    // filled lazily; shared between rows of one type
  int iconIndex = -1;  // ShellIcons index, filled lazily
  int thumbPos = -1;   // slot for the tile provider; -1 after creation or rename
};
