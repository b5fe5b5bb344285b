#include "modules/archivers/lzh/LzhHeader.h"

#include <algorithm>

#include "modules/archivers/lzh/Crc16.h"

namespace lzh {

namespace {

constexpr uint8_t kCommonHeader = 0x00;
constexpr uint8_t kFileNameHeader = 0x01;
constexpr uint8_t kFolderNameHeader = 0x02;
constexpr uint8_t kWindowsTimeHeader = 0x41;
constexpr uint8_t kUnixModeHeader = 0x50;
constexpr uint8_t kUnixTimeHeader = 0x54;
// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
constexpr int64_t kFileTimeEpoch = 116444736000000000LL;

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

void Put64(std::vector<uint8_t>& out, uint64_t v) {
  Put32(out, static_cast<uint32_t>(v));
  Put32(out, static_cast<uint32_t>(v >> 32));
}

void Set16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}

uint32_t ClampTime(int64_t t) { return static_cast<uint32_t>(std::clamp<int64_t>(t, 0, 0xFFFFFFFFLL)); }

uint64_t FileTime(int64_t seconds, uint32_t nanoseconds) {
  return static_cast<uint64_t>(kFileTimeEpoch + seconds * 10000000LL + nanoseconds / 100);
}

// One extended header: type, body, and room for the size of the next one.
void Extended(std::vector<uint8_t>& out, size_t& sizeField, uint8_t type, const std::vector<uint8_t>& body) {
  Set16(out, sizeField, static_cast<uint32_t>(body.size() + 3));
  out.push_back(type);
  out.insert(out.end(), body.begin(), body.end());
  sizeField = out.size();
  Put16(out, 0);
}

}  // namespace

std::vector<uint8_t> LzhHeader::Level2(const LzhHeaderFields& f) {
  std::string folder, name;
  if (f.folder) {
    folder = f.storedPath;
  } else {
    size_t slash = f.storedPath.rfind('/');
    if (slash != std::string::npos) {
      folder = f.storedPath.substr(0, slash);
      name = f.storedPath.substr(slash + 1);
    } else {
      name = f.storedPath;
    }
  }

  std::vector<uint8_t> out;
  Put16(out, 0);
  std::string method = f.folder ? "-lhd-" : f.method;
  out.insert(out.end(), method.begin(), method.end());
  Put32(out, static_cast<uint32_t>(f.compressedSize));
  Put32(out, static_cast<uint32_t>(f.originalSize));
  Put32(out, ClampTime(f.modifiedTime));
  // Level-2 readers expect the archive attribute here, folders included:
  // the method says what the entry is.
  out.push_back(0x20);
  out.push_back(2);
  Put16(out, f.crc);
  out.push_back('U');
  size_t sizeField = out.size();
  Put16(out, 0);

  Extended(out, sizeField, kCommonHeader, {0, 0});
  const size_t crcAt = out.size() - 4;
  Extended(out, sizeField, kFileNameHeader, std::vector<uint8_t>(name.begin(), name.end()));
  if (!folder.empty()) {
    std::vector<uint8_t> body(folder.begin(), folder.end());
    std::replace(body.begin(), body.end(), uint8_t('/'), uint8_t(0xFF));
    body.push_back(0xFF);
    Extended(out, sizeField, kFolderNameHeader, body);
  }
  std::vector<uint8_t> times;
  uint64_t modified = FileTime(f.modifiedTime, f.modifiedNanoseconds);
  Put64(times, f.creationTime != 0 ? FileTime(f.creationTime, f.creationNanoseconds) : modified);
  Put64(times, modified);
  Put64(times, FileTime(f.accessTime, 0));
  Extended(out, sizeField, kWindowsTimeHeader, times);
  std::vector<uint8_t> mode;
  Put16(mode, f.unixMode);
  Extended(out, sizeField, kUnixModeHeader, mode);
  std::vector<uint8_t> unixTime;
  Put32(unixTime, ClampTime(f.modifiedTime));
  Extended(out, sizeField, kUnixTimeHeader, unixTime);

  // A first byte of 0 would read as the end of the archive.
  if ((out.size() & 0xFF) == 0) out.push_back(0);
  Set16(out, 0, static_cast<uint32_t>(out.size()));
  Set16(out, crcAt, Crc16::Update(0, out.data(), out.size()));
  return out;
}

}  // namespace lzh
