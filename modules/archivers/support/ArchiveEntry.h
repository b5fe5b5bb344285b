#pragma once
// One entry of an archive as every reader of the modules reports it, and the
// conversions into the records the C interface hands out.
// Plain data; no threading concerns.

#include <cstdint>
#include <ctime>
#include <string>

#include "modules/archivers/ArchiverApi.h"

namespace arc {

struct ArchiveEntry {
  std::string path;        // system code page, the archive's separators ('/' or '\\'), folders without trailing one
  std::string linkTarget;  // symbolic link target, or hard link target path
  bool isDirectory = false;
  bool isSymlink = false;
  bool isHardlink = false;
  uint64_t size = 0;
  bool sizeKnown = true;  // data longer than a known size is refused
  uint64_t compressedSize = 0;
  uint32_t crc = 0;
  uint32_t osType = 0;
  time_t modified = 0;  // seconds since the epoch
  // The MS-DOS date and time as the archive stores them, when it does;
  // saves a local-time conversion per entry in large listings.
  bool hasDosTime = false;
  uint16_t dosDate = 0;
  uint16_t dosTime = 0;
  uint32_t attributes = 0;    // ARC_ATTRIBUTE_* bits
  uint32_t unixMode = 0;      // permission bits when the archive stores them, else 0
  std::string method;         // at most 7 characters
  uint64_t headerOffset = 0;  // where the entry's local header starts, when the reader knows it
};

// MS-DOS date and time of a moment, in local time (the archives store local time).
void ToDosDateTime(time_t moment, uint16_t& date, uint16_t& time);
time_t FromDosDateTime(uint16_t date, uint16_t time);

// Attribute bits the entry gets when the archive stores none: folders 16,
// files 32, plus hidden for dot-names and read-only for files without any
// write permission.
uint32_t DefaultAttributes(const ArchiveEntry& entry);

// Fills a TArcEntryInfo record (ARC_ENTRY_INFO_SIZE bytes) from the entry.
void FillEntryInfo(const ArchiveEntry& entry, void* record);

}  // namespace arc
