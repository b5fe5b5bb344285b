#pragma once
// One entry of an archive listing (the fields of the module's 560-byte
// entry record that the program reads) with the values derived from it
// computed on first use, and the list of entries one listing produced.
// Threading: a list is made and filled on one thread (a worker may read an
// archive into a list of its own) and then handed over whole; icon lookups
// use the shell's image lists and belong to the UI thread.

#include "modules/archivers/ArchiverApi.h"
#include "platform/BulkAllocator.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QMimeType>
#include <QString>

#include <memory>
#include <vector>

class TArchiveControl;
class TArchiveList;

class TArchiveItem {
public:
  static constexpr int RecordSize = 560;

  // Keeps the fields of the record the program reads (not the CRC, flag,
  // OS type or method text); the name takes only its own length, since
  // large listings hold tens of thousands of entries.
  // Raises KvError "Owner パラメータが不正です" without a list.
  TArchiveItem(TArchiveList* owner, const void* record);

  // The entry's path as the module wrote it (bytes of the system code
  // page), kept by the owning list as long as its items.
  QByteArrayView RawFileName() const { return QByteArrayView(FRawName, FRawNameLength); }
  QString FileName() const;
  QString Name() const;  // after the last '/' or '\'
  QString Path() const;  // up to and including the last '/' or '\'
  quint32 Size() const { return FSize; }
  quint32 CompressedSize() const { return FCompressedSize; }
  int Ratio() const { return FRatio; }
  quint16 DosDate() const { return FDate; }
  quint16 DosTime() const { return FTime; }
  int Attributes() const;
  void SetAttributes(int attributes) { FAttributes = attributes; }
  // 100-ns ticks since 1601 of the record's MS-DOS date and time, no time-zone change.
  quint64 FileTime() const;
  QDateTime DateTime() const;
  int IconIndex() const;
  QString TypeName() const;
  int Index() const { return FIndex; }
  TArchiveList* Owner() const;

private:
  friend class TArchiveList;
  void SplitName() const;

  // Packed small: 64 bytes an item, since every item of a large listing is
  // written to fresh memory.
  quint32 FSize, FCompressedSize;
  quint16 FRatio, FDate, FTime;
  quint16 FRawNameLength;
  const char* FRawName;
  mutable quint64 FFileTime = 0;
  mutable int FAttributes = 0;
  mutable int FIconIndex = -1;
  // The texts, made for the rows that are shown or sorted by them.
  struct Texts {
    QDateTime time;
    QMimeType type;
    QString typeName;
    QString name;
    QString folder;
    bool split = false;
  };
  Texts& Cache() const;
  // By the name alone.
  const QMimeType& Type() const;
  mutable std::unique_ptr<Texts> FTexts;
  // Shared by the items of a list and moved with them, so that handing a
  // listing over does not touch every item.
  TArchiveList* const* FOwner;
  int FIndex = -1;
  quint8 FLetterAttributes;  // the record's attribute letters as ARC_ATTRIBUTE_* bits
};

class TArchiveList {
public:
  explicit TArchiveList(TArchiveControl* control) : FControl(control), FHome(std::make_unique<TArchiveList*>(this)) {}
  TArchiveList(const TArchiveList&) = delete;
  TArchiveList& operator=(const TArchiveList&) = delete;

  TArchiveControl* Control() const { return FControl; }
  int Count() const { return int(FItems.size()); }
  // nullptr outside the list.
  TArchiveItem* Item(int index) const;
  TArchiveItem* Add(const void* record);
  void Reserve(int count);
  void Clear();
  // Replaces the entries with other's, which is left empty.
  void TakeItems(TArchiveList& other);
  // Stable sort by less(a, b); indexes follow.
  template <typename Less>
  void Sort(Less less) {
    std::stable_sort(FItems.begin(), FItems.end(),
                     [&](const TArchiveItem* a, const TArchiveItem* b) { return less(*a, *b); });
    Reindex();
  }

private:
  friend class TArchiveItem;
  void Reindex();
  // A copy of an entry's name that lives as long as the list's items.
  const char* StoreName(const char* name, size_t length);

  TArchiveControl* FControl;
  // Where the items find their list.
  std::unique_ptr<TArchiveList*> FHome;
  std::vector<TArchiveItem*> FItems;
  // Items and names in blocks that never move: a listing of many entries
  // costs a few allocations instead of two per entry. Large item blocks
  // come with their pages present; name blocks are sized on a guess, so
  // they get pages only where names are written.
  std::vector<std::vector<TArchiveItem, BulkAllocator<TArchiveItem>>> FItemBlocks;
  std::vector<std::unique_ptr<char[]>> FNameBlocks;
  char* FNameNext = nullptr;
  size_t FNameLeft = 0;
  size_t FNextBlock = 0;      // room of the next item block
  size_t FNextNameBlock = 0;  // and of the next name block
};
