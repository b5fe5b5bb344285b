/*
 * Turns raw archiver entry records into items owned by a list, and derives display values from
 * them on first use. TArchiveList::Add builds each item in a block; the item's constructor copies
 * the numbers it needs and has the list store the name bytes. Getters then fill mutable caches, so
 * even const calls write to the item. Items reach their list through a shared slot, FHome, which
 * TakeItems moves along with the blocks when a filled list is handed over.
 */
#include "archivedriver/ArchiveItem.h"

#include "platform/FileName.h"
#include "platform/KvError.h"
#include "platform/ShellIcons.h"

#include <QFile>
#include <QMimeDatabase>
#include <QMimeType>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {
// By name alone: the entry is not a file here.
QMimeType EntryType(const QString& name) {
  static const QMimeDatabase database;
  return database.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
}
}  // namespace

static_assert(sizeof(TArchiveItem) <= 64, "a large listing writes every item to fresh memory: keep items small");

TArchiveItem::TArchiveItem(TArchiveList* owner, const void* record) {
  if (!owner)
    throw KvError(QStringLiteral("Owner パラメータが不正です"));
  FOwner = owner->FHome.get();
  const auto* bytes = static_cast<const char*>(record);
  // The record arrives as untyped bytes, so fields are copied by offset, which works at any
  // alignment.
  std::memcpy(&FSize, bytes + offsetof(TArcEntryInfo, dwOriginalSize), sizeof FSize);
  std::memcpy(&FCompressedSize, bytes + offsetof(TArcEntryInfo, dwCompressedSize), sizeof FCompressedSize);
  std::memcpy(&FRatio, bytes + offsetof(TArcEntryInfo, wRatio), sizeof FRatio);
  std::memcpy(&FDate, bytes + offsetof(TArcEntryInfo, wDate), sizeof FDate);
  std::memcpy(&FTime, bytes + offsetof(TArcEntryInfo, wTime), sizeof FTime);
  const char* name = bytes + offsetof(TArcEntryInfo, szFileName);
  // The bound keeps the scan inside the field when a name fills it without a terminator. The
  // stored copy has no terminator either, so it must be read with FRawNameLength.
  FRawNameLength = quint16(strnlen(name, sizeof(TArcEntryInfo::szFileName)));
  FRawName = owner->StoreName(name, FRawNameLength);
  const char* letters = bytes + offsetof(TArcEntryInfo, szAttribute);
  FLetterAttributes =
      quint8((letters[0] == 'A' ? ARC_ATTRIBUTE_ARCHIVE : 0) | (letters[1] == 'S' ? ARC_ATTRIBUTE_SYSTEM : 0) |
             (letters[2] == 'H' ? ARC_ATTRIBUTE_HIDDEN : 0) | (letters[3] == 'R' ? ARC_ATTRIBUTE_READONLY : 0));
}

TArchiveList* TArchiveItem::Owner() const { return *FOwner; }

QString TArchiveItem::FileName() const { return ::FileName::Decode(RawFileName()); }

TArchiveItem::Texts& TArchiveItem::Cache() const {
  if (!FTexts)
    FTexts = std::make_unique<Texts>();
  return *FTexts;
}

void TArchiveItem::SplitName() const {
  Texts& texts = Cache();
  if (texts.split)
    return;
  const QString file = FileName();
  // With no separator cut is -1, giving the whole text as name and an empty folder. For
  // "docs/a.txt" cut is 4: folder "docs/", name "a.txt".
  const int cut = int(std::max(file.lastIndexOf(QLatin1Char('/')), file.lastIndexOf(QLatin1Char('\\'))));
  texts.name = file.mid(cut + 1);
  texts.folder = file.left(cut + 1);
  texts.split = true;
}

QString TArchiveItem::Name() const {
  SplitName();
  return FTexts->name;
}

QString TArchiveItem::Path() const {
  SplitName();
  return FTexts->folder;
}

int TArchiveItem::Attributes() const {
  // Zero means not set yet. The letters supply only archive, system, hidden and read-only; a
  // directory bit has to come through SetAttributes.
  if (FAttributes == 0)
    FAttributes = FLetterAttributes;
  return FAttributes;
}

quint64 TArchiveItem::FileTime() const {
  if (FFileTime == 0) {
    const unsigned date = FDate, time = FTime;
    // Date 0x5A21 gives 45, 1 and 1, so 2025-01-01; time 0x6C20 gives 13:33:00. Seconds are stored
    // halved. An impossible date or time returns 0, which DateTime turns into an invalid value.
    const QDate d(1980 + int(date >> 9), int((date >> 5) & 15), int(date & 31));
    const QTime t(int(time >> 11), int((time >> 5) & 63), int(time & 31) * 2);
    if (!d.isValid() || !t.isValid())
      return 0;
    // UTC keeps the local zone and daylight saving from shifting the ticks.
    const QDateTime wall(d, t, Qt::UTC);
    constexpr qint64 kTicksTo1970 = 116444736000000000LL;
    FFileTime = quint64(wall.toMSecsSinceEpoch() * 10000 + kTicksTo1970);
  }
  return FFileTime;
}

QDateTime TArchiveItem::DateTime() const {
  Texts& texts = Cache();
  if (!texts.time.isValid()) {
    const quint64 ticks = FileTime();
    if (ticks == 0)
      return {};
    constexpr qint64 kTicksTo1970 = 116444736000000000LL;
    const QDateTime wall = QDateTime::fromMSecsSinceEpoch((qint64(ticks) - kTicksTo1970) / 10000, Qt::UTC);
    // The record's wall-clock time, shown as it is.
    texts.time = QDateTime(wall.date(), wall.time());
  }
  return texts.time;
}

const QMimeType& TArchiveItem::Type() const {
  // Looked up once for the icon and the type column both.
  Texts& texts = Cache();
  if (!texts.type.isValid())
    texts.type = EntryType(Name());
  return texts.type;
}

int TArchiveItem::IconIndex() const {
  if (FIconIndex == -1) {
    const bool folder = Attributes() & ARC_ATTRIBUTE_DIRECTORY;
    FIconIndex = ShellIcons::Instance().IconIndexForType(folder ? QStringLiteral("inode/directory") : Type().name());
  }
  return FIconIndex;
}

QString TArchiveItem::TypeName() const {
  Texts& texts = Cache();
  if (texts.typeName.isEmpty()) {
    const QMimeType& type = Type();
    texts.typeName = (type.comment().isEmpty() ? type.name() : type.comment()).left(80);
  }
  return texts.typeName;
}

TArchiveItem* TArchiveList::Item(int index) const {
  return index >= 0 && index < Count() ? FItems[size_t(index)] : nullptr;
}

void TArchiveList::Reserve(int count) {
  FItems.reserve(size_t(count));
  // Applies to the next new block only: Reserve(5000) makes it 5000 items, while later ones fall
  // back to 1024.
  FNextBlock = size_t(count);
  // Room for names of a typical length in the first block.
  FNextNameBlock = size_t(count) * 32;
}

void TArchiveList::Clear() {
  FItems.clear();
  FItemBlocks.clear();
  FNameBlocks.clear();
  FNameNext = nullptr;
  FNameLeft = 0;
  FNextBlock = 0;
  FNextNameBlock = 0;
}

TArchiveItem* TArchiveList::Add(const void* record) {
  constexpr size_t kItemBlock = 1024;
  // A full block is never grown, since reallocation would move its items and leave the pointers in
  // FItems dangling.
  if (FItemBlocks.empty() || FItemBlocks.back().size() == FItemBlocks.back().capacity()) {
    FItemBlocks.emplace_back();
    FItemBlocks.back().reserve(std::max(FNextBlock, kItemBlock));
    FNextBlock = 0;
  }
  TArchiveItem* item = &FItemBlocks.back().emplace_back(this, record);
  // Taken before the push, so Count() is the new item's own position.
  item->FIndex = Count();
  FItems.push_back(item);
  return item;
}

const char* TArchiveList::StoreName(const char* name, size_t length) {
  constexpr size_t kNameBlock = 64 * 1024;
  // A name never spans blocks; the unused tail of the old block is given up.
  if (length > FNameLeft) {
    const size_t size = std::max({kNameBlock, FNextNameBlock, length});
    FNextNameBlock = 0;
    // Left unset: the names fill it, and its pages come as they do.
    FNameBlocks.emplace_back(new char[size]);
    FNameNext = FNameBlocks.back().get();
    FNameLeft = size;
  }
  char* stored = FNameNext;
  std::memcpy(stored, name, length);
  FNameNext += length;
  FNameLeft -= length;
  return stored;
}

void TArchiveList::TakeItems(TArchiveList& other) {
  // The blocks move with the items; nothing in them moves.
  FItems = std::move(other.FItems);
  FItemBlocks = std::move(other.FItemBlocks);
  FNameBlocks = std::move(other.FNameBlocks);
  // The write position comes along too, so later names continue in the block taken over.
  FNameNext = other.FNameNext;
  FNameLeft = other.FNameLeft;
  FNextBlock = other.FNextBlock;
  FNextNameBlock = other.FNextNameBlock;
  other.Clear();
  // Items hold the address of the slot, not of the list. Swapping the slots and rewriting their
  // contents gives every moved item its new owner at once.
  std::swap(FHome, other.FHome);
  *FHome = this;
  *other.FHome = &other;
}

void TArchiveList::Reindex() {
  for (size_t i = 0; i < FItems.size(); ++i)
    FItems[i]->FIndex = int(i);
}
