#pragma once
// TCatalogItems: the entries of one catalog file with its header, and the
// reader and writer of the ".kvc" format: the signature "KVC01d", header
// fields (tag byte, int32 length, payload) ended by a 0 byte, then entries
// until the end, each a 0x0101 marker and fields of the same form ended by
// a 0 byte. All integers little-endian. Unknown fields are skipped by their
// length, so newer files still load.
//
// Reading never trusts a length: a damaged file throws KvError
// "LoadError: <code>" and keeps what was read before the damage. Saving
// goes through the checked writer, so a failed save leaves the old file.
//
// Threading: not safe for simultaneous use; one thread at a time.

#include "thumbnails/CatalogItem.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TCatalogItems {
public:
  TCatalogItems() = default;
  TCatalogItems(const TCatalogItems&) = delete;
  TCatalogItems& operator=(const TCatalogItems&) = delete;

  static constexpr char Signature[] = "KVC01d";
  static constexpr int JpegQuality = 97;
  // Catalog files above this are refused rather than read into memory.
  static constexpr qint64 MaxFileBytes = qint64(1) << 30;

  QString Version;
  QString Comment;
  QString Notice;
  quint64 SavedAt = 0;
  QString Folder;  // with a trailing "/"
  bool Modified = false;
  // Called before every save to fill Version, Notice and Folder.
  std::function<void(TCatalogItems& items)> OnGetHeader;

  // Appends the thumbnail of path (bitmap, encoded as JPEG). Throws KvError
  // "Error of file: <path>" when the file is not there.
  int Add(const QString& path, int sourceWidth, int sourceHeight, const QImage& bitmap);
  // Appends an entry as it is (merging, tests).
  void Append(std::unique_ptr<TCatalogItem> item);
  // The entry of path's current version made for a width x height box, or -1.
  int Find(const QString& path, int width, int height) const;
  TCatalogItem& Item(int index) const;
  void Delete(int index);
  void Clear();
  int Count() const { return int(FList.size()); }

  // Throws KvError for a file that cannot be read or is damaged.
  void LoadFromFile(const QString& name);
  void LoadFromStream(const QByteArray& stream);
  // With no entries the file is deleted instead. Throws KvError when the
  // file cannot be written (the old one then stays as it was).
  void SaveToFile(const QString& name);
  QByteArray SaveToStream();

  // True while the file of path has the item's size and modification time.
  static bool Unchanged(const QString& path, const TCatalogItem& item);
  // The time now as a FILETIME, and a file's modification time as one.
  static quint64 Now();
  static quint64 FromUnix(qint64 seconds, qint64 nanoseconds);

private:
  std::vector<std::unique_ptr<TCatalogItem>> FList;
};
