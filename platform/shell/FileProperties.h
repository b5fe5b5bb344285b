#pragma once
// What the properties dialog shows of a file or folder. Pure logic.

#include <QDateTime>
#include <QString>

struct FileProperties {
  QString name;
  QString typeName;
  QString location;     // the folder holding it
  qint64 size = 0;      // bytes; for folders the total of everything below
  int fileCount = 0;    // for folders: files below
  int folderCount = 0;  // for folders: folders below
  bool isDir = false;
  QDateTime modified;
  QDateTime accessed;
  QDateTime created;    // invalid when the file system keeps no birth time
  QString permissions;  // "rwxr-xr-x"
  QString owner;
  QString group;
  bool ok = false;
  QString errorText;

  static FileProperties Read(const QString& path);
};
