#pragma once
// TKvCatalog: the catalog of the folder shown, one ".kvc" file per folder in
// "Catalog/" of the program home, named after the folder and a CRC of its
// path. Changing folders saves the previous catalog when it changed, then
// loads and prunes the new one; a thumbnail is given from the catalog while
// its file is unchanged, else made and (for kinds worth keeping) stored.
//
// A save locks the catalog file's lock, reads what is on disk, keeps the
// entries another window added meanwhile, and replaces the file through the
// checked writer, so two windows never lose each other's thumbnails and a
// crash or a full disk never leaves a torn catalog.
//
// Threading: not safe for simultaneous use; callers sharing one (the view's
// worker and the UI thread) hold one lock around each call.

#include "thumbnails/CatalogItems.h"

#include <QImage>
#include <QSet>
#include <QSize>
#include <QString>

class ProfileFile;
class TKvThumbnail;

class TKvCatalog {
public:
  TKvCatalog();
  ~TKvCatalog();
  TKvCatalog(const TKvCatalog&) = delete;
  TKvCatalog& operator=(const TKvCatalog&) = delete;

  static constexpr char VersionText[] = "Kivo Version 1.10";
  static constexpr char NoticeText[] = "Kivo thumbnail catalog. Copyright (C) Kivo developers.";

  QImage Box;
  bool Enabled = true;
  QString FileName;
  TCatalogItems Items;
  QString Folder;
  QString Dir;
  TKvThumbnail* Maker = nullptr;  // not owned

  // [Thumbnail] Catalog; the box follows the thumbnail size.
  void ReadSettings(ProfileFile& ini);
  QString CatalogName(const QString& folder) const;
  void SetFolder(const QString& path);
  // Drops entries whose file is gone or changed, and web shortcuts' snapshots
  // older than 30 days.
  void Prune();
  int FindEntry(const QString& path);
  bool LoadEntry(QImage& dest, int index, QSize& size);
  bool GetThumbnail(QImage& dest, const QString& path, QSize& size);
  // Deletes an entry; the deletion is kept when the file is merged on save.
  void DeleteEntry(int index);
  void CopyWithFrame(QImage& dest, const QImage& src) const;
  // Saves the current catalog now (merging with what is on disk). Throws
  // KvError when it cannot be written.
  void Save();

  // CRC-16/MCRF4XX (reflected 0x8408, initial 0xFFFF, no final inversion).
  static quint16 Crc16(const QByteArray& bytes);

private:
  void ResizeBox();
  static QString KeyOf(const TCatalogItem& item);

  // Entries removed since the load, so a merge does not bring them back.
  QSet<QString> FDeleted;
};
