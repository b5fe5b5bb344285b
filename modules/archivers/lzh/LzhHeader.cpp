/*
 * Serializes one archive entry's fields into a level-2 header held in a byte vector. The fixed
 * part goes first, then a chain of extended headers in which each one's size is stored in the two
 * bytes just before it. One running offset to that size field is passed from call to call. The
 * total size and the header CRC start as zeros and are patched at the end.
 */
#include "modules/archivers/lzh/LzhHeader.h"

#include <algorithm>

#include "modules/archivers/lzh/Crc16.h"
#include "modules/archivers/support/ByteOrder.h"

namespace lzh {

namespace {

constexpr uint8_t kCommonHeader = 0x00;
constexpr uint8_t kFileNameHeader = 0x01;
constexpr uint8_t kFolderNameHeader = 0x02;
constexpr uint8_t kWindowsTimeHeader = 0x41;
constexpr uint8_t kCodePageHeader = 0x46;
constexpr uint8_t kUnixModeHeader = 0x50;
constexpr uint8_t kUnixTimeHeader = 0x54;
// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
constexpr int64_t kFileTimeEpoch = 116444736000000000LL;

void Set16(std::vector<uint8_t>& out, size_t at, uint32_t v) { arc::Put16(out.data() + at, v); }

// Saturates to the unsigned 32-bit range: -1 becomes 0, and 0x100000000 becomes 0xFFFFFFFF.
uint32_t ClampTime(int64_t t) { return static_cast<uint32_t>(std::clamp<int64_t>(t, 0, 0xFFFFFFFFLL)); }

// One second past the Unix epoch plus 500 ns gives 116444736000000000 + 10000000 + 5.
uint64_t FileTime(int64_t seconds, uint32_t nanoseconds) {
  return static_cast<uint64_t>(kFileTimeEpoch + seconds * 10000000LL + nanoseconds / 100);
}

// One extended header: type, body, and room for the size of the next one.
void Extended(std::vector<uint8_t>& out, size_t& sizeField, uint8_t type, const std::vector<uint8_t>& body) {
  // The size covers the type byte, the body and the next size field, so a two-byte body gives 5.
  Set16(out, sizeField, static_cast<uint32_t>(body.size() + 3));
  out.push_back(type);
  out.insert(out.end(), body.begin(), body.end());
  // The zero appended here ends the chain unless another call patches it.
  sizeField = out.size();
  arc::Append16(out, 0);
}

}  // namespace

std::vector<uint8_t> LzhHeader::Level2(const LzhHeaderFields& f) {
  std::string folder, name;
  if (f.folder) {
    folder = f.storedPath;
  } else {
    // "a/b/c.txt" splits into folder "a/b" and name "c.txt"; a folder entry keeps its name empty,
    // yet still gets a name header.
    size_t slash = f.storedPath.rfind('/');
    if (slash != std::string::npos) {
      folder = f.storedPath.substr(0, slash);
      name = f.storedPath.substr(slash + 1);
    } else {
      name = f.storedPath;
    }
  }

  std::vector<uint8_t> out;
  arc::Append16(out, 0);
  std::string method = f.folder ? "-lhd-" : f.method;
  out.insert(out.end(), method.begin(), method.end());
  arc::Append32(out, static_cast<uint32_t>(f.compressedSize));
  arc::Append32(out, static_cast<uint32_t>(f.originalSize));
  arc::Append32(out, ClampTime(f.modifiedTime));
  // Level-2 readers expect the archive attribute here, folders included:
  // the method says what the entry is.
  out.push_back(0x20);
  out.push_back(2);
  arc::Append16(out, f.crc);
  out.push_back(f.osId);
  size_t sizeField = out.size();
  arc::Append16(out, 0);

  Extended(out, sizeField, kCommonHeader, {0, 0});
  // Steps back over the trailing size field and the two body bytes: with a five-character method,
  // 31 - 4 = 27.
  const size_t crcAt = out.size() - 4;
  Extended(out, sizeField, kFileNameHeader, std::vector<uint8_t>(name.begin(), name.end()));
  if (!folder.empty()) {
    std::vector<uint8_t> body(folder.begin(), folder.end());
    std::replace(body.begin(), body.end(), uint8_t('/'), uint8_t(0xFF));
    // The folder body ends with a separator too, so "a/b" is stored as a, 0xFF, b, 0xFF.
    body.push_back(0xFF);
    Extended(out, sizeField, kFolderNameHeader, body);
  }
  if (f.codePage != 0) {
    std::vector<uint8_t> codePage;
    arc::Append32(codePage, f.codePage);
    Extended(out, sizeField, kCodePageHeader, codePage);
  }
  std::vector<uint8_t> times;
  uint64_t modified = FileTime(f.modifiedTime, f.modifiedNanoseconds);
  arc::Append64(times, f.creationTime != 0 ? FileTime(f.creationTime, f.creationNanoseconds) : modified);
  arc::Append64(times, modified);
  arc::Append64(times, FileTime(f.accessTime, 0));
  Extended(out, sizeField, kWindowsTimeHeader, times);
  std::vector<uint8_t> mode;
  arc::Append16(mode, f.unixMode);
  Extended(out, sizeField, kUnixModeHeader, mode);
  std::vector<uint8_t> unixTime;
  arc::Append32(unixTime, ClampTime(f.modifiedTime));
  Extended(out, sizeField, kUnixTimeHeader, unixTime);

  // A first byte of 0 would read as the end of the archive.
  if ((out.size() & 0xFF) == 0)
    out.push_back(0);
  Set16(out, 0, static_cast<uint32_t>(out.size()));
  // Must come last: the CRC covers the patched total size and any padding, with its own two bytes
  // still zero.
  Set16(out, crcAt, Crc16::Update(0, out.data(), out.size()));
  return out;
}

}  // namespace lzh
