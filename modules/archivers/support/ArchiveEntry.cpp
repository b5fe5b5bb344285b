#include "modules/archivers/support/ArchiveEntry.h"

#include <cstring>

namespace arc {

void ToDosDateTime(time_t moment, uint16_t& date, uint16_t& time) {
  struct tm local {};
  if (moment <= 0 || !localtime_r(&moment, &local) || local.tm_year < 80) {
    date = (0 << 9) | (1 << 5) | 1;  // 1980-01-01, the first day MS-DOS can hold
    time = 0;
    return;
  }
  int year = local.tm_year - 80;
  if (year > 127) year = 127;
  date = static_cast<uint16_t>((year << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

time_t FromDosDateTime(uint16_t date, uint16_t time) {
  struct tm local {};
  local.tm_year = ((date >> 9) & 0x7f) + 80;
  local.tm_mon = ((date >> 5) & 0x0f) - 1;
  local.tm_mday = date & 0x1f;
  local.tm_hour = (time >> 11) & 0x1f;
  local.tm_min = (time >> 5) & 0x3f;
  local.tm_sec = (time & 0x1f) * 2;
  local.tm_isdst = -1;
  return mktime(&local);
}

uint32_t DefaultAttributes(const ArchiveEntry& entry) {
  uint32_t bits = entry.isDirectory ? ARC_ATTRIBUTE_DIRECTORY : ARC_ATTRIBUTE_ARCHIVE;
  const auto slash = entry.path.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? entry.path : entry.path.substr(slash + 1);
  if (name.size() > 1 && name[0] == '.' && name != "..") bits |= ARC_ATTRIBUTE_HIDDEN;
  if (!entry.isDirectory && entry.unixMode != 0 && (entry.unixMode & 0222) == 0) bits |= ARC_ATTRIBUTE_READONLY;
  return bits;
}

namespace {
uint32_t Clamp32(uint64_t value) { return value > 0xffffffffu ? 0xffffffffu : static_cast<uint32_t>(value); }
}  // namespace

void FillEntryInfo(const ArchiveEntry& entry, void* record) {
  TArcEntryInfo info;
  std::memset(&info, 0, sizeof info);
  info.dwOriginalSize = Clamp32(entry.size);
  info.dwCompressedSize = Clamp32(entry.compressedSize);
  info.dwCRC = entry.crc;
  info.uOSType = entry.osType;
  if (entry.size > 0) {
    const uint64_t ratio = entry.compressedSize * 1000 / entry.size;
    info.wRatio = static_cast<uint16_t>(ratio > 0xffff ? 0xffff : ratio);
  }
  if (entry.hasDosTime) {
    info.wDate = entry.dosDate;
    info.wTime = entry.dosTime;
  } else {
    ToDosDateTime(entry.modified, info.wDate, info.wTime);
  }
  std::string path = entry.path;
  if (entry.isDirectory && !path.empty()) path += '/';
  std::strncpy(info.szFileName, path.c_str(), sizeof info.szFileName - 1);
  const uint32_t a = entry.attributes;
  info.szAttribute[0] = (a & ARC_ATTRIBUTE_ARCHIVE) ? 'A' : '-';
  info.szAttribute[1] = (a & ARC_ATTRIBUTE_SYSTEM) ? 'S' : '-';
  info.szAttribute[2] = (a & ARC_ATTRIBUTE_HIDDEN) ? 'H' : '-';
  info.szAttribute[3] = (a & ARC_ATTRIBUTE_READONLY) ? 'R' : '-';
  std::strncpy(info.szMode, entry.method.c_str(), sizeof info.szMode - 1);
  std::memcpy(record, &info, ARC_ENTRY_INFO_SIZE);
}

}  // namespace arc
