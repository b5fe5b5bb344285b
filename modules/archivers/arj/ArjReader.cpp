/*
 * Lists the entries of an ARJ archive and unpacks them one at a time. Open finds the main header,
 * then walks the chain of local headers, each leading to the next through its data size, and
 * FillEntry turns the raw bytes into an ArjEntry. Extract later uses the file handle and file size
 * that Open stored, so Open has to come first; it feeds the entry's bytes to an ArjDecoder or
 * copies them directly, and compares size and CRC once all output has passed through the sink.
 */
#include "modules/archivers/arj/ArjReader.h"

#include <algorithm>
#include <ctime>

#include "modules/archivers/arj/ArjDecoder.h"
#include "modules/archivers/arj/Crc32.h"
#include "modules/archivers/support/ByteOrder.h"
#include "modules/archivers/support/CodePage.h"
#include "modules/archivers/support/PositionedReader.h"

namespace arj {

namespace {

constexpr uint8_t kMark0 = 0x60;
constexpr uint8_t kMark1 = 0xEA;
constexpr uint16_t kMaxBasicHeader = 2600;
constexpr size_t kFirstHeaderMin = 30;
// How far into a file (a self-extracting stub) the main header is looked for.
constexpr uint64_t kMaxPrefix = 1 << 20;
constexpr uint8_t kFlagVolume = 0x04;     // continues in the next volume
constexpr uint8_t kFlagContinued = 0x08;  // began in the previous volume

using arc::Get16;
using arc::Get32;

// Headers are read through a window of the file: through stdio every
// header cost seeks of its own.
bool ReadAt(arc::PositionedReader& f, uint64_t offset, void* buffer, size_t size) {
  return f.Read(offset, buffer, size);
}

// Without a zero byte the string runs to end, so an unterminated field stays within the header.
std::string CString(const uint8_t* begin, const uint8_t* end) {
  const uint8_t* nul = std::find(begin, end, 0);
  return std::string(reinterpret_cast<const char*>(begin), reinterpret_cast<const char*>(nul));
}

// Unpacks the bit fields: a low word of 0x6C30 is hour 13, minute 33 and 16 two-second steps, so
// 13:33:32. Fields are not range-checked; mktime normalizes values such as month -1, which comes
// from a stored 0.
std::tm DosTm(uint32_t v) {
  std::tm t{};
  t.tm_sec = static_cast<int>((v & 0x1F) * 2);
  t.tm_min = static_cast<int>((v >> 5) & 0x3F);
  t.tm_hour = static_cast<int>((v >> 11) & 0x1F);
  t.tm_mday = static_cast<int>((v >> 16) & 0x1F);
  t.tm_mon = static_cast<int>((v >> 21) & 0x0F) - 1;
  t.tm_year = static_cast<int>((v >> 25) & 0x7F) + 80;
  // Negative lets mktime work out whether daylight saving time applied.
  t.tm_isdst = -1;
  return t;
}

// One header as the file holds it: basic header (with its CRC) and the
// extended headers after it.
struct RawHeader {
  std::vector<uint8_t> basic;  // empty at the end of the archive
  uint64_t end = 0;            // offset after the extended headers
};

// Reads the header at offset and leaves in h.end the place where its data begins. An end marker, a
// mark with size 0, is a success with h.basic empty, so callers must test for that before using
// the bytes.
arc::Outcome ReadHeader(arc::PositionedReader& f, uint64_t offset, uint64_t fileSize, RawHeader& h) {
  uint8_t lead[4];
  if (offset + 4 > fileSize || !ReadAt(f, offset, lead, 4))
    return {arc::Status::BrokenHeader, "archive cut short"};
  if (lead[0] != kMark0 || lead[1] != kMark1)
    return {arc::Status::BrokenHeader, "no header mark"};
  uint16_t size = Get16(lead + 2);
  h.basic.clear();
  if (size == 0) {
    h.end = offset + 4;
    return {};
  }
  // The lower limit guarantees the fixed fields that FillEntry reads, the last of which ends at
  // byte 27. The extra 4 is the CRC after the header.
  if (size > kMaxBasicHeader || size < kFirstHeaderMin || offset + 4 + size + 4 > fileSize)
    return {arc::Status::BrokenHeader, "bad header size"};
  // Header and CRC are read in one go; the CRC is cut off again once it has matched.
  h.basic.resize(size + 4u);
  if (!ReadAt(f, offset + 4, h.basic.data(), h.basic.size()))
    return {arc::Status::BrokenHeader, "archive cut short"};
  if (Crc32::Update(0, h.basic.data(), size) != Get32(h.basic.data() + size))
    return {arc::Status::BrokenHeader, "header CRC mismatch"};
  h.basic.resize(size);
  uint64_t at = offset + 4 + size + 4;
  // Each extended header is a two-byte size, the data and a CRC; size 0 ends the list. Their
  // contents are checked and dropped, but they must be walked to learn where the data starts.
  for (;;) {
    uint8_t ext[2];
    if (at + 2 > fileSize || !ReadAt(f, at, ext, 2))
      return {arc::Status::BrokenHeader, "archive cut short"};
    uint16_t extSize = Get16(ext);
    at += 2;
    if (extSize == 0)
      break;
    if (at + extSize + 4 > fileSize)
      return {arc::Status::BrokenHeader, "archive cut short"};
    std::vector<uint8_t> extended(extSize + 4u);
    if (!ReadAt(f, at, extended.data(), extended.size()))
      return {arc::Status::BrokenHeader, "archive cut short"};
    if (Crc32::Update(0, extended.data(), extSize) != Get32(extended.data() + extSize))
      return {arc::Status::BrokenHeader, "extended header CRC mismatch"};
    at += extended.size();
  }
  h.end = at;
  return {};
}

bool FillEntry(const std::vector<uint8_t>& b, ArjEntry& e) {
  // The first byte is the length of the fixed part, and the name starts right after it. It may be
  // larger than 30, so the name's place must come from here and not from a constant. b must not be
  // empty.
  size_t first = b[0];
  if (first < kFirstHeaderMin || first >= b.size())
    return false;
  e.hostOs = b[3];
  e.flags = b[4];
  e.method = b[5];
  e.fileType = static_cast<ArjFileType>(b[6]);
  e.timeStamp = Get32(b.data() + 8);
  e.compressedSize = Get32(b.data() + 12);
  e.originalSize = Get32(b.data() + 16);
  e.crc32 = Get32(b.data() + 20);
  e.attributes = Get16(b.data() + 26);
  const uint8_t* end = b.data() + b.size();
  const uint8_t* name = b.data() + first;
  e.rawName = CString(name, end);
  const uint8_t* comment = std::min(end, name + e.rawName.size() + 1);
  e.comment = CString(comment, end);
  // The code page conversion comes first: in Shift-JIS a second byte may be '\'.
  e.name = arc::LegacyNameToSystem(e.rawName);
  std::replace(e.name.begin(), e.name.end(), '\\', '/');
  return true;
}

}  // namespace

int64_t ArjEntry::ModifiedTime() const {
  if (HasUnixTime())
    return timeStamp;
  std::tm t = DosTm(timeStamp);
  // mktime reads the fields in the local time zone of this machine and gives -1 for a time it
  // cannot represent.
  return static_cast<int64_t>(std::mktime(&t));
}

ArjReader::ArjReader() = default;
ArjReader::~ArjReader() = default;

arc::Outcome ArjReader::Open(const std::string& archivePath) {
  entries_.clear();
  archiveName_.clear();
  archiveComment_.clear();
  // This handle stays open for Extract; the reader below serves only the header walk and goes away
  // on return.
  file_.reset(std::fopen(archivePath.c_str(), "rb"));
  arc::PositionedReader f(archivePath);
  if (!file_ || !f.ok())
    return {arc::Status::ReadError, "cannot open " + archivePath};
  fileSize_ = f.size();

  // The main header is the first mark whose header checks out.
  RawHeader main;
  uint64_t offset = 0;
  bool found = false;
  {
    std::vector<uint8_t> head(static_cast<size_t>(std::min(fileSize_, kMaxPrefix)));
    if (!ReadAt(f, 0, head.data(), head.size()))
      return {arc::Status::ReadError, "cannot read " + archivePath};
    for (size_t at = 0; at + 1 < head.size() && !found; ++at) {
      if (head[at] != kMark0 || head[at + 1] != kMark1)
        continue;
      // Cheap checks first, so a stub full of marks costs little.
      if (at + 11 > head.size() || head[at + 4] < kFirstHeaderMin ||
          head[at + 10] != static_cast<uint8_t>(ArjFileType::Comment))
        continue;
      // The basic header begins four bytes after the mark, so basic[6] is the byte tested above as
      // head[at + 10]. The CRC inside ReadHeader sorts out marks that occur by chance in a stub.
      if (ReadHeader(f, at, fileSize_, main).Ok() && !main.basic.empty() &&
          main.basic[6] == static_cast<uint8_t>(ArjFileType::Comment)) {
        offset = at;
        found = true;
      }
    }
  }
  if (!found)
    return {arc::Status::NotArchive, "not an ARJ archive"};
  ArjEntry mainEntry;
  if (!FillEntry(main.basic, mainEntry))
    return {arc::Status::BrokenHeader, "bad main header"};
  archiveName_ = mainEntry.name;
  archiveComment_ = mainEntry.comment;

  // Local headers follow the main header directly; its own size fields are not used to skip
  // anything.
  offset = main.end;
  for (;;) {
    RawHeader h;
    // A damaged header ends the walk with an error, but entries read before it stay in entries_.
    arc::Outcome r = ReadHeader(f, offset, fileSize_, h);
    if (!r.Ok())
      return r;
    if (h.basic.empty())
      break;
    ArjEntry e;
    if (!FillEntry(h.basic, e))
      return {arc::Status::BrokenHeader, "bad local header"};
    e.dataOffset = h.end;
    // The sum is taken in 64 bits, so a 32-bit size cannot wrap it. The next header is expected
    // right behind the data, which makes this check guard the walk as well.
    if (e.dataOffset + e.compressedSize > fileSize_)
      return {arc::Status::BrokenHeader, "archive cut short"};
    offset = e.dataOffset + e.compressedSize;
    entries_.push_back(std::move(e));
  }
  return {};
}

arc::Outcome ArjReader::Extract(const ArjEntry& entry, const ArjSink& sink) {
  if (!file_)
    return {arc::Status::ReadError, "no archive open"};
  if (entry.IsEncrypted())
    return {arc::Status::Unsupported, "encrypted entry: " + entry.name};
  if (entry.flags & (kFlagVolume | kFlagContinued))
    return {arc::Status::Unsupported, "split across volumes: " + entry.name};
  // Folders, labels and comments carry no data to unpack: with size 0 they succeed without a call
  // to the sink.
  if (entry.fileType != ArjFileType::Binary && entry.fileType != ArjFileType::Text)
    return entry.originalSize == 0 ? arc::Outcome{}
                                   : arc::Outcome{arc::Status::Unsupported, "not a file: " + entry.name};
  // Repeated here because the entry comes from the caller and need not be one that Open checked.
  if (entry.dataOffset + entry.compressedSize > fileSize_)
    return {arc::Status::BrokenData, "archive cut short"};
  std::FILE* f = file_.get();
  if (fseeko(f, static_cast<off_t>(entry.dataOffset), SEEK_SET) != 0)
    return {arc::Status::ReadError, "cannot read"};

  // Confines reading to this entry, so the decoder cannot run on into the next header. Running out
  // gives 0, the normal end, while a short fread within the entry is an error.
  uint64_t left = entry.compressedSize;
  auto input = [&](uint8_t* buffer, size_t size) -> std::ptrdiff_t {
    size_t n = static_cast<size_t>(std::min<uint64_t>(size, left));
    if (n == 0)
      return 0;
    size_t got = std::fread(buffer, 1, n, f);
    if (got != n)
      return -1;
    left -= got;
    return static_cast<std::ptrdiff_t>(got);
  };
  uint32_t crc = 0;
  uint64_t written = 0;
  // Both paths below deliver through this, so crc and written cover exactly what the sink was
  // offered, including a block it refuses.
  auto output = [&](const uint8_t* data, size_t size) {
    crc = Crc32::Update(crc, data, size);
    written += size;
    return sink(data, size);
  };

  ArjDecoder::Result r = ArjDecoder::Result::Ok;
  switch (entry.method) {
    case 0: {
      // Stored data is copied as it is, so differing sizes are caught before any output.
      if (entry.compressedSize != entry.originalSize)
        return {arc::Status::BrokenData, "stored sizes differ"};
      std::vector<uint8_t> buffer(1 << 16);
      for (;;) {
        std::ptrdiff_t n = input(buffer.data(), buffer.size());
        if (n < 0)
          return {arc::Status::ReadError, "cannot read"};
        if (n == 0)
          break;
        if (!output(buffer.data(), static_cast<size_t>(n)))
          return {arc::Status::WriteError, "output refused"};
      }
      break;
    }
    case 1:
    case 2:
    case 3:
    case 4: {
      // The decoder keeps its own copies of the callbacks, but they capture by reference and so
      // still update left, crc and written here.
      ArjDecoder decoder(input, output, entry.originalSize);
      r = entry.method == 4 ? decoder.DecodeFast() : decoder.DecodeHuffman();
      break;
    }
    default: return {arc::Status::Unsupported, "unknown method " + std::to_string(entry.method)};
  }
  // For stored entries r is still Ok, as that branch returns its errors itself.
  switch (r) {
    case ArjDecoder::Result::Ok: break;
    case ArjDecoder::Result::BrokenData: return {arc::Status::BrokenData, "damaged data: " + entry.name};
    case ArjDecoder::Result::ReadError: return {arc::Status::ReadError, "cannot read"};
    case ArjDecoder::Result::WriteError: return {arc::Status::WriteError, "output refused"};
  }
  if (written != entry.originalSize)
    return {arc::Status::BrokenData, "data cut short: " + entry.name};
  // An empty file ends with crc still 0, the value Crc32 gives for no data.
  if (crc != entry.crc32)
    return {arc::Status::CrcMismatch, "CRC mismatch: " + entry.name};
  return {};
}

arc::Outcome ArjReader::Test() {
  for (const ArjEntry& e : entries_) {
    if (e.IsFolder())
      continue;
    // The sink accepts and discards everything. The first failure ends the test, and that includes
    // encrypted or split entries, which Extract reports as unsupported.
    arc::Outcome r = Extract(e, [](const uint8_t*, size_t) { return true; });
    if (!r.Ok())
      return r;
  }
  return {};
}

}  // namespace arj
