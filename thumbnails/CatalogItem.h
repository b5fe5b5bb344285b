#pragma once
// One entry of a catalog file: the thumbnail of one file as a JPEG, with the
// file's name, size and modification time when it was made, so that the
// thumbnail is used only while the file is unchanged.
// Times are FILETIME values: 100-ns ticks since 1601-01-01 UTC.
//
// Threading: as its TCatalogItems.

#include <QByteArray>
#include <QImage>
#include <QString>

class TCatalogItems;

class TCatalogItem {
public:
  explicit TCatalogItem(TCatalogItems* owner);

  TCatalogItems* Owner;
  QString Comment;  // read from old files, never written
  QString Name;     // file name without folder, the file system's bytes
  qint32 Size = -1;
  quint64 LastWrite = 0;
  quint64 Added = 0;
  qint16 ThumbW = -1;
  qint16 ThumbH = -1;
  qint16 Code = -1;
  qint16 SourceWidth = -1;
  qint16 SourceHeight = -1;
  qint16 Reserved = -1;
  QByteArray Jpeg;

  // Decodes the stored JPEG into bitmap (24-bit); false on any error.
  bool DecodeTo(QImage& bitmap) const;
  // True when other describes the same thumbnail of the same file version.
  bool SameThumbnail(const TCatalogItem& other) const;
};
