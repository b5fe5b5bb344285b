#include "modules/archivers/support/ArchiveEntry.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace arc {

void ToDosDateTime(time_t moment, uint16_t& date, uint16_t& time) {
  struct tm local {};
  if (moment <= 0 || !localtime_r(&moment, &local) || local.tm_year < 80) {
    date = (0 << 9) | (1 << 5) | 1;  // 1980-01-01, the first day MS-DOS can hold
    time = 0;
    return;
  }
  int year = local.tm_year - 80;
  if (year > 127)
    year = 127;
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

namespace {

// Where the last part of path starts: after its last '/' or '\\', found
// eight bytes at a time from the end, since this runs for every entry of
// large listings.
size_t NameStart(std::string_view path) {
  static_assert(std::endian::native == std::endian::little);
  constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7full;
  // The high bit of every byte of v that is zero, and no other bit.
  auto zeroBytes = [](uint64_t v) { return ~(((v & kLow7) + kLow7) | v | kLow7); };
  size_t end = path.size();
  for (; end >= 8; end -= 8) {
    uint64_t word;
    std::memcpy(&word, path.data() + end - 8, sizeof word);
    const uint64_t separators = zeroBytes(word ^ 0x2f2f2f2f2f2f2f2full) | zeroBytes(word ^ 0x5c5c5c5c5c5c5c5cull);
    if (separators)
      return end - 8 + static_cast<size_t>(std::bit_width(separators) - 1) / 8 + 1;
  }
  while (end > 0 && path[end - 1] != '/' && path[end - 1] != '\\')
    --end;
  return end;
}

}  // namespace

uint32_t DefaultAttributes(const ArchiveEntry& entry) {
  uint32_t bits = entry.isDirectory ? ARC_ATTRIBUTE_DIRECTORY : ARC_ATTRIBUTE_ARCHIVE;
  const std::string_view name = std::string_view(entry.path).substr(NameStart(entry.path));
  if (name.size() > 1 && name[0] == '.' && name != "..")
    bits |= ARC_ATTRIBUTE_HIDDEN;
  if (!entry.isDirectory && entry.unixMode != 0 && (entry.unixMode & 0222) == 0)
    bits |= ARC_ATTRIBUTE_READONLY;
  return bits;
}

namespace {
uint32_t Clamp32(uint64_t value) { return value > 0xffffffffu ? 0xffffffffu : static_cast<uint32_t>(value); }
}  // namespace

// Large listings fill a record per entry: the fields are written into the
// caller's buffer (which need not be aligned) and the name only up to its end.
void FillEntryInfo(const ArchiveEntry& entry, void* record) {
  auto* out = static_cast<char*>(record);
  // Each field straight into place: a record built aside and copied over
  // costs more than the rest of the entry.
  auto put32 = [out](size_t at, uint32_t value) { std::memcpy(out + at, &value, sizeof value); };
  auto put16 = [out](size_t at, uint16_t value) { std::memcpy(out + at, &value, sizeof value); };
  put32(offsetof(TArcEntryInfo, dwOriginalSize), Clamp32(entry.size));
  put32(offsetof(TArcEntryInfo, dwCompressedSize), Clamp32(entry.compressedSize));
  put32(offsetof(TArcEntryInfo, dwCRC), entry.crc);
  put32(offsetof(TArcEntryInfo, uFlag), 0);
  put32(offsetof(TArcEntryInfo, uOSType), entry.osType);
  uint16_t ratio = 0;
  if (entry.size > 0) {
    // A 32-bit division where the values allow, as they do for most entries.
    const uint64_t scaled = entry.compressedSize * 1000;
    const uint64_t perMille = (scaled | entry.size) <= 0xffffffffu
                                  ? static_cast<uint32_t>(scaled) / static_cast<uint32_t>(entry.size)
                                  : scaled / entry.size;
    ratio = static_cast<uint16_t>(perMille > 0xffff ? 0xffff : perMille);
  }
  put16(offsetof(TArcEntryInfo, wRatio), ratio);
  uint16_t date = entry.dosDate, time = entry.dosTime;
  if (!entry.hasDosTime)
    ToDosDateTime(entry.modified, date, time);
  put16(offsetof(TArcEntryInfo, wDate), date);
  put16(offsetof(TArcEntryInfo, wTime), time);

  char* name = out + offsetof(TArcEntryInfo, szFileName);
  const size_t room = sizeof(TArcEntryInfo::szFileName) - 1;
  size_t length = std::min(entry.path.size(), room);
  std::memcpy(name, entry.path.data(), length);
  if (entry.isDirectory && !entry.path.empty() && length < room)
    name[length++] = '/';
  name[length] = '\0';

  std::memset(out + offsetof(TArcEntryInfo, dummy1), 0,
              sizeof(TArcEntryInfo::dummy1) + sizeof(TArcEntryInfo::szAttribute) + sizeof(TArcEntryInfo::szMode));
  char* attribute = out + offsetof(TArcEntryInfo, szAttribute);
  const uint32_t a = entry.attributes;
  attribute[0] = (a & ARC_ATTRIBUTE_ARCHIVE) ? 'A' : '-';
  attribute[1] = (a & ARC_ATTRIBUTE_SYSTEM) ? 'S' : '-';
  attribute[2] = (a & ARC_ATTRIBUTE_HIDDEN) ? 'H' : '-';
  attribute[3] = (a & ARC_ATTRIBUTE_READONLY) ? 'R' : '-';
  std::memcpy(out + offsetof(TArcEntryInfo, szMode), entry.method.data(),
              std::min(entry.method.size(), sizeof(TArcEntryInfo::szMode) - 1));
}

}  // namespace arc
