#pragma once
// One entry of an archive listing (a copy of the module's 560-byte entry
// record) with the values derived from it computed on first use, and the
// list of entries one listing produced.
// Threading: UI thread (icon and type lookups use the shell's image lists).

#include "modules/archivers/ArchiverApi.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <memory>
#include <vector>

class TArchiveControl;
class TArchiveList;

class TArchiveItem {
public:
  static constexpr int RecordSize = 560;

  // Raises KvError "Owner パラメータが不正です" without a list.
  TArchiveItem(TArchiveList* owner, const void* record);

  const TArcEntryInfo& Info() const { return *reinterpret_cast<const TArcEntryInfo*>(FRecord.data()); }
  // The entry's path as the module wrote it (bytes of the system code page).
  QByteArray RawFileName() const;
  QString FileName() const;
  QString Name() const;  // after the last '/' or '\'
  QString Path() const;  // up to and including the last '/' or '\'
  quint32 Size() const { return Info().dwOriginalSize; }
  quint32 CompressedSize() const { return Info().dwCompressedSize; }
  int Ratio() const { return Info().wRatio; }
  int Attributes() const;
  void SetAttributes(int attributes) { FAttributes = attributes; }
  // 100-ns ticks since 1601 of the record's MS-DOS date and time, no time-zone change.
  quint64 FileTime() const;
  QDateTime DateTime() const;
  int IconIndex() const;
  QString TypeName() const;
  int Index() const { return FIndex; }
  TArchiveList* Owner() const { return FOwner; }

private:
  friend class TArchiveList;
  void SplitName() const;

  alignas(4) std::array<char, RecordSize> FRecord;
  mutable QDateTime FTime;
  mutable quint64 FFileTime = 0;
  mutable int FAttributes = 0;
  mutable int FIconIndex = -1;
  mutable QString FTypeName;
  mutable QString FName;
  mutable QString FFolder;
  mutable bool FSplit = false;
  TArchiveList* FOwner;
  int FIndex = -1;
};

class TArchiveList {
public:
  explicit TArchiveList(TArchiveControl* control) : FControl(control) {}

  TArchiveControl* Control() const { return FControl; }
  int Count() const { return int(FItems.size()); }
  // nullptr outside the list.
  TArchiveItem* Item(int index) const;
  TArchiveItem* Add(const void* record);
  void Remove(TArchiveItem* item);
  void Reserve(int count) { FItems.reserve(size_t(count)); }
  void Clear() { FItems.clear(); }
  // Stable sort by less(a, b); indexes follow.
  template <typename Less>
  void Sort(Less less) {
    std::stable_sort(
        FItems.begin(), FItems.end(),
        [&](const std::unique_ptr<TArchiveItem>& a, const std::unique_ptr<TArchiveItem>& b) { return less(*a, *b); });
    Reindex();
  }

private:
  void Reindex();

  TArchiveControl* FControl;
  std::vector<std::unique_ptr<TArchiveItem>> FItems;
};
