/*
 * Walks an LZH archive header by header and returns each entry with its position, sizes and
 * '/'-separated path. Read asks ParseOne for the header at an offset, then jumps over that entry's
 * data to the next, until ParseOne reports the end or damage. ParseOne reads the fixed fields of
 * each level itself and leaves the chained extended headers to WalkExtended, which passes each one
 * to ApplyExtended. The path is joined last, because its parts may come from several headers.
 */
#include "modules/archivers/lzh/LzhArchiveIndex.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "modules/archivers/lzh/Crc16.h"
#include "modules/archivers/support/ByteOrder.h"
#include "modules/archivers/support/CodePage.h"
#include "modules/archivers/support/PositionedReader.h"

namespace lzh {

namespace {

using arc::Get16;
using arc::Get32;
using Reader = arc::PositionedReader;

// A self-extracting stub may precede the first header.
constexpr long kMaxPrefix = 1 << 20;

bool ReadAt(Reader& f, uint64_t offset, uint8_t* buffer, size_t size) { return f.Read(offset, buffer, size); }

// Needs five readable bytes. The character at m[3] is not tested, so entries with unfamiliar
// methods are indexed too.
bool LooksLikeMethod(const uint8_t* m) {
  return m[0] == '-' && m[1] == 'l' && m[4] == '-' && (m[2] == 'h' || m[2] == 'z');
}

// Unpacks an MS-DOS date and time as local time. The year counts from 1980 but tm_year from 1900,
// so 40 becomes 120, the year 2020. Seconds are stored halved, so odd ones are lost.
int64_t DosTime(uint32_t v) {
  std::tm t{};
  t.tm_sec = static_cast<int>((v & 0x1F) * 2);
  t.tm_min = static_cast<int>((v >> 5) & 0x3F);
  t.tm_hour = static_cast<int>((v >> 11) & 0x1F);
  t.tm_mday = static_cast<int>((v >> 16) & 0x1F);
  t.tm_mon = static_cast<int>(((v >> 21) & 0x0F)) - 1;
  t.tm_year = static_cast<int>((v >> 25) & 0x7F) + 80;
  t.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&t));
}

// Names from MS-DOS archivers are Shift-JIS, whose second bytes include "\";
// those bytes belong to their character and are no separators.
std::string SlashPath(std::string s) {
  const bool shiftJis = !arc::IsValidUtf8(s);
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // In the pair 0x95 0x5C the second byte equals '\' but belongs to the character, so both bytes
    // are skipped. A lead byte at the very end has no partner and is looked at alone.
    if (shiftJis && ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && i + 1 < s.size()) {
      ++i;
      continue;
    }
    if (c == '\\' || c == 0xFF)
      s[i] = '/';
  }
  while (!s.empty() && s.back() == '/')
    s.pop_back();
  return s;
}

// The names an entry's headers give: in the archive's code page, and in
// UTF-16 where the archiver wrote that too.
struct StoredNames {
  std::string name, folder;
  std::string unicodeName, unicodeFolder;
  bool hasUnicodeName = false, hasUnicodeFolder = false;
};

// UTF-16LE to UTF-8, with the folder separator 0xFFFF as '/'; false for
// text that is no UTF-16.
bool Utf16Name(const uint8_t* body, size_t size, std::string& out) {
  if (size % 2 != 0)
    return false;
  out.clear();
  for (size_t i = 0; i < size; i += 2) {
    uint32_t c = Get16(body + i);
    if (c == 0xFFFF) {
      out += '/';
      continue;
    }
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 4 > size)
        return false;
      const uint32_t low = Get16(body + i + 2);
      if (low < 0xDC00 || low > 0xDFFF)
        return false;
      // The pair 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    } else if ((c >= 0xDC00 && c <= 0xDFFF) || c == 0) {
      return false;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return true;
}

// Applies one extended header of the kinds that matter for the index.
void ApplyExtended(LzhEntry& e, uint8_t type, const uint8_t* body, size_t size, StoredNames& names) {
  switch (type) {
    case 0x01: names.name.assign(reinterpret_cast<const char*>(body), size); break;
    case 0x02: names.folder.assign(reinterpret_cast<const char*>(body), size); break;
    // A failed conversion may leave partial text behind, but the flag stays false and ParseOne
    // then uses the code-page name.
    case 0x44: names.hasUnicodeName = Utf16Name(body, size, names.unicodeName); break;
    case 0x45: names.hasUnicodeFolder = Utf16Name(body, size, names.unicodeFolder); break;
    case 0x50:
      if (size >= 2)
        e.unixMode = Get16(body);
      break;
    case 0x54:
      // Replaces the time from the fixed fields, which works because ParseOne sets that one before
      // it walks the chain.
      if (size >= 4)
        e.modifiedTime = Get32(body);
      break;
    default: break;
  }
}

// Walks an extended-header chain of 2- or 4-byte size fields, all within
// [start, limit) of the file; returns the offset after the chain or 0.
uint64_t WalkExtended(Reader& f, uint64_t at, uint64_t limit, uint32_t firstSize, int sizeBytes, LzhEntry& e,
                      StoredNames& names) {
  uint32_t size = firstSize;
  std::vector<uint8_t> body;
  while (size != 0) {
    // A size counts the type byte, the body and the next size field, so with 2-byte fields
    // anything below 3 is damage. The limit and the 1 MiB cap are checked before memory is taken.
    if (size < static_cast<uint32_t>(1 + sizeBytes) || at + size > limit || size > (1u << 20))
      return 0;
    body.resize(size);
    if (!ReadAt(f, at, body.data(), size))
      return 0;
    ApplyExtended(e, body[0], body.data() + 1, size - 1 - sizeBytes, names);
    const uint8_t* next = body.data() + size - sizeBytes;
    // From here size belongs to the next header, so the step forward has to use body.size().
    size = sizeBytes == 2 ? Get16(next) : Get32(next);
    at += body.size();
  }
  return at;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  std::string f = SlashPath(folder), n = SlashPath(name);
  if (f.empty())
    return n;
  if (n.empty())
    return f;
  return f + "/" + n;
}

// Parses the header at offset; 0 = end of archive, -1 = damaged, 1 = entry.
int ParseOne(Reader& f, uint64_t offset, uint64_t fileSize, LzhEntry& e) {
  uint8_t head[26];
  if (offset >= fileSize)
    return 0;
  // One byte is read first because the end mark may be the last byte of the file, where the full
  // 26-byte read would fail.
  if (!ReadAt(f, offset, head, 1))
    return -1;
  if (head[0] == 0)
    return 0;
  if (offset + sizeof head > fileSize || !ReadAt(f, offset, head, sizeof head))
    return -1;
  if (!LooksLikeMethod(head + 2))
    return -1;
  e = LzhEntry{};
  e.headerOffset = offset;
  e.method.assign(reinterpret_cast<const char*>(head + 2), 5);
  e.compressedSize = Get32(head + 7);
  e.originalSize = Get32(head + 11);
  e.attributes = head[19];
  e.headerLevel = head[20];
  StoredNames names;
  std::string& name = names.name;
  uint64_t dataStart = 0;
  switch (e.headerLevel) {
    case 0:
    case 1: {
      // The first byte counts neither itself nor the checksum, hence the + 2. The minimum of 24 is
      // 22 fixed bytes plus the CRC, with an empty name.
      uint32_t baseSize = head[0] + 2u;
      if (baseSize < 24 || offset + baseSize > fileSize)
        return -1;
      std::vector<uint8_t> base(baseSize);
      if (!ReadAt(f, offset, base.data(), baseSize))
        return -1;
      uint8_t sum = 0;
      for (size_t i = 2; i < baseSize; ++i)
        sum = static_cast<uint8_t>(sum + base[i]);
      if (sum != base[1])
        return -1;
      size_t nameLength = base[21];
      if (22 + nameLength + 2 > baseSize)
        return -1;
      name.assign(reinterpret_cast<const char*>(base.data() + 22), nameLength);
      e.crc = Get16(base.data() + 22 + nameLength);
      e.modifiedTime = DosTime(Get32(head + 15));
      size_t rest = 22 + nameLength + 2;
      if (rest < baseSize)
        e.osId = base[rest];
      if (e.headerLevel == 0) {
        // Optional Unix extension: 'U', version, time, mode, uid, gid.
        if (baseSize >= rest + 12 && base[rest] == 'U') {
          e.modifiedTime = Get32(base.data() + rest + 2);
          e.unixMode = Get16(base.data() + rest + 6);
        }
        dataStart = offset + baseSize;
      } else {
        // At level 1 the size field covers the extended headers together with the data, so the
        // chain must end within it and its length is taken off. A field of 1000 with a chain of 60
        // bytes leaves 940 bytes of data.
        uint64_t limit = std::min<uint64_t>(fileSize, offset + baseSize + e.compressedSize);
        dataStart = WalkExtended(f, offset + baseSize, limit, Get16(base.data() + baseSize - 2), 2, e, names);
        if (dataStart == 0)
          return -1;
        uint64_t extended = dataStart - (offset + baseSize);
        if (extended > e.compressedSize)
          return -1;
        e.compressedSize -= extended;
      }
      break;
    }
    case 2: {
      uint32_t total = Get16(head);
      if (total < 26 || offset + total > fileSize)
        return -1;
      std::vector<uint8_t> all(total);
      if (!ReadAt(f, offset, all.data(), total))
        return -1;
      e.modifiedTime = Get32(head + 15);
      e.crc = Get16(head + 21);
      e.osId = head[23];
      // The first size field sits at 24, inside the fixed 26 bytes, so the chain itself starts at
      // 26.
      if (WalkExtended(f, offset + 24 + 2, offset + total, Get16(head + 24), 2, e, names) == 0)
        return -1;
      // The common extended header carries a CRC of the whole header.
      for (size_t at = 24; at + 2 <= total;) {
        // Here at points to a size field. Each size includes the size field that follows, so
        // adding it lands on that one: a size of 5 at 24 leads to 29.
        uint16_t size = Get16(all.data() + at);
        if (size == 0 || at + 2 + size > total)
          break;
        if (all[at + 2] == 0x00 && size >= 5) {
          uint16_t stored = Get16(all.data() + at + 3);
          // The CRC is computed with its own two bytes as zero, so they are cleared before the
          // check.
          all[at + 3] = all[at + 4] = 0;
          if (Crc16::Update(0, all.data(), total) != stored)
            return -1;
          break;
        }
        at += size;
      }
      dataStart = offset + total;
      break;
    }
    case 3: {
      uint8_t more[32];
      // Level 3 begins with the word size 4 and has 4-byte size fields: the header's total at 24
      // and the first chain size at 28, with the chain following at 32.
      if (Get16(head) != 4 || !ReadAt(f, offset, more, sizeof more))
        return -1;
      uint32_t total = Get32(more + 24);
      if (total < 32 || offset + total > fileSize)
        return -1;
      e.modifiedTime = Get32(head + 15);
      e.crc = Get16(head + 21);
      e.osId = head[23];
      if (WalkExtended(f, offset + 32, offset + total, Get32(more + 28), 4, e, names) == 0)
        return -1;
      dataStart = offset + total;
      break;
    }
    default: return -1;
  }
  e.headerSize = dataStart - offset;
  if (dataStart + e.compressedSize > fileSize)
    return -1;
  // The UTF-16 names, where present, are the ones the code page could not
  // hold; beside one, the other part is read in the code page too.
  if (names.hasUnicodeFolder || names.hasUnicodeName) {
    // The part without a UTF-16 name is converted so that both halves of the path are in one
    // encoding.
    e.path = JoinPath(names.hasUnicodeFolder ? names.unicodeFolder : arc::LegacyNameToSystem(SlashPath(names.folder)),
                      names.hasUnicodeName ? names.unicodeName : arc::LegacyNameToSystem(SlashPath(names.name)));
  } else {
    e.path = JoinPath(names.folder, names.name);
  }
  return 1;
}

}  // namespace

arc::Outcome LzhArchiveIndex::Read(const std::string& archivePath, std::vector<LzhEntry>& entries) {
  entries.clear();
  Reader f(archivePath);
  if (!f.ok())
    return {arc::Status::ReadError, "cannot open " + archivePath};
  const uint64_t fileSize = f.size();

  uint64_t offset = 0;
  LzhEntry e;
  int r = ParseOne(f, 0, fileSize, e);
  if (r < 0) {
    // Look past a self-extracting stub for the first sound header.
    std::vector<uint8_t> prefix(static_cast<size_t>(std::min<uint64_t>(fileSize, kMaxPrefix)));
    if (!ReadAt(f, 0, prefix.data(), prefix.size()))
      return {arc::Status::BrokenHeader, "not an LZH archive"};
    // The method pattern can also occur by chance inside a stub, so ParseOne has the final say.
    // The bound of 7 keeps the five method bytes at at + 2 inside the buffer.
    for (size_t at = 1; r < 0 && at + 7 <= prefix.size(); ++at) {
      if (LooksLikeMethod(prefix.data() + at + 2))
        r = ParseOne(f, at, fileSize, e);
    }
    if (r < 0)
      return {arc::Status::BrokenHeader, "not an LZH archive"};
  }
  while (r > 0) {
    entries.push_back(e);
    // Based on headerOffset rather than offset, because the first header may lie behind a stub.
    offset = e.headerOffset + e.TotalSize();
    r = ParseOne(f, offset, fileSize, e);
  }
  if (r < 0)
    return {arc::Status::BrokenHeader, "damaged header at offset " + std::to_string(offset)};
  return {};
}

}  // namespace lzh
