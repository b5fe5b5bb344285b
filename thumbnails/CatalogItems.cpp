/*
 * Keeps a folder's thumbnails in memory and converts them to and from one binary catalog file. Add
 * stamps an entry with the source file's name, size and modification time, and Find returns it
 * only while a fresh stat gives the same values. The file is a signature, header fields and then
 * entries, each group closed by a 0 byte; loading walks it with FieldReader, saving builds it with
 * the Put helpers. Failures surface as KvError, while a search without a match returns -1. Changes
 * to the list set Modified; Clear and a completed load reset it.
 */
#include "thumbnails/CatalogItems.h"

#include "contents/JpegCodec.h"
#include "platform/CheckedFileWriter.h"
#include "platform/FileName.h"
#include "platform/KvError.h"
#include "platform/RegularFile.h"
#include "platform/SystemCodec.h"

#include <QDateTime>
#include <QtEndian>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// These values are stored in files, so changing one makes existing catalogs unreadable. The first
// line and a half of tags belongs to the header, the A0 group to the entries.
constexpr quint8 TagFolder = 0xF0, TagSavedAt = 0xF1, TagVersion = 0xF5, TagNotice = 0xF6, TagComment = 0xF7;
constexpr quint8 TagName = 0xA0, TagFile = 0xA1, TagAdded = 0xA2, TagSizes = 0xA4, TagJpeg = 0xAF,
                 TagItemComment = 0xA7;
constexpr quint16 EntryMarker = 0x0101;
constexpr qint16 ItemCode = 10;
// FILETIME of the Unix epoch.
constexpr quint64 EpochTicks = 116444736000000000ULL;

struct FileFacts {
  QString name;
  qint32 size;
  quint64 lastWrite;
};

// Add, Find and Unchanged all go through here, so stored and current values are derived alike.
// Trailing slashes are dropped before the name is cut out: "/a/b/" gives "b".
bool LookUp(const QString& path, FileFacts& facts) {
  struct stat st;
  if (::stat(FileName::Encode(path).constData(), &st) != 0)
    return false;
  QString name = path;
  while (name.size() > 1 && name.endsWith(QLatin1Char('/')))
    name.chop(1);
  facts.name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
  // Only the low 32 bits are kept: a 5 GiB file is recorded as 1073741824. Later look-ups narrow
  // the size in the same way, so it still matches.
  facts.size = qint32(st.st_size);
  facts.lastWrite = TCatalogItems::FromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  return true;
}

[[noreturn]] void LoadError(int code) { throw KvError(QStringLiteral("LoadError: %1").arg(code)); }

// Text ends at the first zero byte, or at the payload's end if there is none. NameOf cuts alike
// but decodes as a file name, not as system text.
QString TextOf(QByteArrayView payload) {
  const qsizetype end = payload.indexOf('\0');
  return SystemCodec::Decode(end < 0 ? payload : payload.first(end));
}

QString NameOf(QByteArrayView payload) {
  const qsizetype end = payload.indexOf('\0');
  return FileName::Decode(end < 0 ? payload : payload.first(end));
}

// Reads the tag/length/payload fields of the format; every length is
// checked against what is left before it is used.
class FieldReader {
public:
  explicit FieldReader(const QByteArray& data) : data_(data) {}
  qsizetype Left() const { return data_.size() - at_; }
  bool AtEnd() const { return at_ >= data_.size(); }
  // Byte and Word do not check the bounds; callers test Left() first.
  quint8 Byte() { return quint8(data_[at_++]); }
  quint16 Word() {
    const quint16 value = qFromLittleEndian<quint16>(data_.constData() + at_);
    at_ += 2;
    return value;
  }
  void Skip(qsizetype n) { at_ += n; }
  // A field's tag and payload; false at the closing 0 byte. The codes are
  // those of "end where a tag is expected", "too short for tag and length"
  // and "payload past the end".
  bool Next(quint8& tag, QByteArrayView& payload, int endCode, int shortCode, int pastCode) {
    if (AtEnd())
      LoadError(endCode);
    if (quint8(data_[at_]) == 0) {
      ++at_;
      return false;
    }
    // Five bytes are the tag and its 32-bit length.
    if (Left() < 5)
      LoadError(shortCode);
    tag = Byte();
    const qint32 length = qFromLittleEndian<qint32>(data_.constData() + at_);
    at_ += 4;
    // The length is signed in the file, so a negative one is refused before it could move the
    // position backwards.
    if (length < 0 || length > Left())
      LoadError(pastCode);
    // The payload is a view into the stream, not a copy; whatever outlives the stream has to be
    // copied out, as the JPEG is.
    payload = QByteArrayView(data_.constData() + at_, length);
    at_ += length;
    return true;
  }

private:
  const QByteArray& data_;
  qsizetype at_ = 0;
};

void PutField(QByteArray& out, quint8 tag, QByteArrayView payload) {
  out.append(char(tag));
  char length[4];
  qToLittleEndian<qint32>(qint32(payload.size()), length);
  out.append(length, 4);
  out.append(payload);
}

// The stored length includes the closing zero: "ab" is written with length 3.
void PutText(QByteArray& out, quint8 tag, const QByteArray& bytes) { PutField(out, tag, bytes + '\0'); }

template <typename T>
void Put(QByteArray& out, T value) {
  char bytes[sizeof(T)];
  qToLittleEndian<T>(value, bytes);
  out.append(bytes, sizeof(T));
}

template <typename T>
T Get(QByteArrayView payload, qsizetype at) {
  return qFromLittleEndian<T>(payload.data() + at);
}

}  // namespace

quint64 TCatalogItems::Now() { return FromUnix(0, QDateTime::currentMSecsSinceEpoch() * 1000000); }

// A tick is 100 ns, so 1 s and 500 ns after the Unix epoch give EpochTicks + 10000005. Anything
// below 100 ns is dropped.
quint64 TCatalogItems::FromUnix(qint64 seconds, qint64 nanoseconds) {
  return EpochTicks + quint64(seconds) * 10000000ULL + quint64(nanoseconds / 100);
}

int TCatalogItems::Add(const QString& path, int sourceWidth, int sourceHeight, const QImage& bitmap) {
  FileFacts facts;
  // The file is examined before the list is touched, so a failure leaves the catalog as it was. No
  // search for an existing entry is made: adding a file twice gives two entries, of which Find
  // returns the first.
  if (!LookUp(path, facts))
    throw KvError(QStringLiteral("Error of file: ") + path);
  auto item = std::make_unique<TCatalogItem>(this);
  item->Name = facts.name;
  item->Size = facts.size;
  item->LastWrite = facts.lastWrite;
  item->Reserved = 0;
  item->Code = ItemCode;
  item->SourceWidth = qint16(sourceWidth);
  item->SourceHeight = qint16(sourceHeight);
  item->ThumbW = qint16(bitmap.width());
  item->ThumbH = qint16(bitmap.height());
  item->Jpeg = JpegCodec::Encode(bitmap.convertToFormat(QImage::Format_BGR888), JpegQuality);
  FList.push_back(std::move(item));
  Modified = true;
  return Count() - 1;
}

void TCatalogItems::Append(std::unique_ptr<TCatalogItem> item) {
  // The item may come from another catalog, so its owner is set anew; its Added time stays.
  item->Owner = this;
  FList.push_back(std::move(item));
  Modified = true;
}

int TCatalogItems::Find(const QString& path, int width, int height) const {
  FileFacts facts;
  // With an empty list the file system is not asked at all.
  if (FList.empty() || !LookUp(path, facts))
    return -1;
  // Names are compared exactly: two names that differ in case are two files here.
  for (int i = 0; i < Count(); ++i) {
    const TCatalogItem& item = *FList[i];
    if (item.Name == facts.name && item.Size == facts.size && item.LastWrite == facts.lastWrite &&
        item.ThumbW == width && item.ThumbH == height)
      return i;
  }
  return -1;
}

// Names are not compared: the caller has to pair the path with the right item. A file that cannot
// be examined counts as changed.
bool TCatalogItems::Unchanged(const QString& path, const TCatalogItem& item) {
  FileFacts facts;
  return LookUp(path, facts) && facts.size == item.Size && facts.lastWrite == item.LastWrite;
}

TCatalogItem& TCatalogItems::Item(int index) const {
  if (index < 0 || index >= Count())
    throw KvError(QStringLiteral("Error of Index(%1)").arg(index));
  return *FList[index];
}

void TCatalogItems::Delete(int index) {
  // Called only for its range check, which throws before erase could be given a bad position.
  Item(index);
  FList.erase(FList.begin() + index);
  Modified = true;
}

void TCatalogItems::Clear() {
  Version.clear();
  Comment.clear();
  Notice.clear();
  Folder.clear();
  SavedAt = 0;
  FList.clear();
  Modified = false;
}

void TCatalogItems::LoadFromFile(const QString& name) {
  const RegularFileRead file = ReadRegularFile(name, MaxFileBytes);
  if (file.result != RegularFileRead::Read) {
    // A file that cannot be read leaves an empty catalog, not the one loaded before.
    Clear();
    throw KvError(QStringLiteral("Error of file: ") + name);
  }
  LoadFromStream(file.data);
}

void TCatalogItems::LoadFromStream(const QByteArray& stream) {
  Clear();
  // The smallest stream is the 6 signature bytes skipped below plus the 0 that closes the header.
  if (stream.size() < 7)
    LoadError(10);
  if (!stream.startsWith(Signature))
    LoadError(11);
  FieldReader reader(stream);
  reader.Skip(6);
  quint8 tag = 0;
  QByteArrayView payload;
  while (reader.Next(tag, payload, 12, 13, 14)) {
    switch (tag) {
      case TagFolder:
        Folder = NameOf(payload);
        if (!Folder.endsWith(QLatin1Char('/')))
          Folder.append(QLatin1Char('/'));
        break;
      case TagSavedAt:
        if (payload.size() >= 8)
          SavedAt = Get<quint64>(payload, 0);
        break;
      case TagVersion: Version = TextOf(payload); break;
      case TagNotice: Notice = TextOf(payload); break;
      case TagComment: Comment = TextOf(payload); break;
      default: break;
    }
  }
  while (!reader.AtEnd()) {
    // A single byte left cannot hold the two-byte marker that Word reads.
    if (reader.Left() == 1)
      LoadError(20);
    // An entry with another marker is still walked field by field, since only that finds where it
    // ends; then it is dropped.
    const bool known = reader.Word() == EntryMarker;
    auto item = std::make_unique<TCatalogItem>(this);
    while (reader.Next(tag, payload, 22, 23, 24)) {
      if (!known)
        continue;
      switch (tag) {
        case TagName: item->Name = NameOf(payload); break;
        case TagFile:
          // Size takes 4 bytes and the time 8. A longer payload is accepted and its extra bytes
          // are ignored.
          if (payload.size() < 12)
            LoadError(24);
          item->Size = Get<qint32>(payload, 0);
          item->LastWrite = Get<quint64>(payload, 4);
          break;
        case TagAdded:
          if (payload.size() < 16)
            LoadError(24);
          item->Added = Get<quint64>(payload, 0);
          break;
        case TagSizes:
          if (payload.size() < 12)
            LoadError(24);
          item->ThumbW = Get<qint16>(payload, 0);
          item->ThumbH = Get<qint16>(payload, 2);
          item->Code = Get<qint16>(payload, 4);
          item->SourceWidth = Get<qint16>(payload, 6);
          item->SourceHeight = Get<qint16>(payload, 8);
          item->Reserved = Get<qint16>(payload, 10);
          break;
        case TagJpeg: item->Jpeg = payload.toByteArray(); break;
        case TagItemComment: item->Comment = TextOf(payload); break;
        default: break;
      }
    }
    if (known)
      FList.push_back(std::move(item));
  }
  Modified = false;
}

void TCatalogItems::SaveToFile(const QString& name) {
  // An empty catalog is stored as no file at all, and a file already absent is no error.
  if (FList.empty()) {
    if (::unlink(FileName::Encode(name).constData()) != 0 && errno != ENOENT)
      throw KvError(QStringLiteral("Error of file: ") + name);
    return;
  }
  int error = 0;
  if (!CheckedFileWriter::Save(name, SaveToStream(), &error))
    throw KvError(QStringLiteral("Error of file: ") + name);
}

QByteArray TCatalogItems::SaveToStream() {
  // The time is set before the handler runs and the header is written after it, so whatever header
  // fields the handler changes are what gets stored.
  SavedAt = Now();
  if (OnGetHeader)
    OnGetHeader(*this);
  QByteArray out(Signature);
  if (!Folder.isEmpty()) {
    const QString folder = Folder.endsWith(QLatin1Char('/')) ? Folder : Folder + QLatin1Char('/');
    PutText(out, TagFolder, FileName::Encode(folder));
  }
  QByteArray saved;
  Put<quint64>(saved, SavedAt);
  PutField(out, TagSavedAt, saved);
  if (!Version.isEmpty())
    PutText(out, TagVersion, SystemCodec::Encode(Version));
  if (!Notice.isEmpty())
    PutText(out, TagNotice, SystemCodec::Encode(Notice));
  if (!Comment.isEmpty())
    PutText(out, TagComment, SystemCodec::Encode(Comment));
  out.append('\0');
  for (const auto& item : FList) {
    Put<quint16>(out, EntryMarker);
    PutText(out, TagName, FileName::Encode(item->Name));
    QByteArray file;
    Put<qint32>(file, item->Size);
    Put<quint64>(file, item->LastWrite);
    PutField(out, TagFile, file);
    QByteArray added;
    Put<quint64>(added, item->Added);
    // The second half is filler: the loader demands 16 bytes for this field but uses the first 8.
    Put<quint64>(added, 0);
    PutField(out, TagAdded, added);
    QByteArray sizes;
    // Code and the last value are written as constants, so whatever a loaded entry held there is
    // not carried over.
    for (qint16 v : {item->ThumbW, item->ThumbH, ItemCode, item->SourceWidth, item->SourceHeight, qint16(0)})
      Put<qint16>(sizes, v);
    PutField(out, TagSizes, sizes);
    PutField(out, TagJpeg, item->Jpeg);
    out.append('\0');
  }
  return out;
}
