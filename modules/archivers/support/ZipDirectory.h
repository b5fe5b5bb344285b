#pragma once
// Lists a ZIP archive from its central directory alone (no walk over the
// local headers): names with their encoding resolved (UTF-8 flag, the
// Unicode path extra field, else CP932), sizes, MS-DOS times, attributes and
// methods. ZIP64 sizes and offsets and archives behind a prefix (a
// self-extracting stub) are understood.
// Stateless functions.

#include <cstdint>
#include <string>
#include <vector>

#include "modules/archivers/support/ArchiverModule.h"

namespace arc {

struct ZipDirectoryInfo {
  uint64_t directoryOffset = 0;  // where the central directory starts in the file
  uint64_t directorySize = 0;
  uint64_t endRecordOffset = 0;  // where the end-of-central-directory record starts
  uint64_t prefixSize = 0;       // bytes before the archive proper (offsets are relative to it)
  bool zip64 = false;
  uint64_t entryCount = 0;  // as the end record says; a hint, never trusted for bounds
};

// The entries as values, for the commands that work through them.
Listing ReadZipDirectory(const std::string& file);
// The same, held as the directory's bytes and decoded when asked for: what
// listing 50,000 entries needs.
Listing ListZipDirectory(const std::string& file);

// Locates the central directory; false when the file is no ZIP archive.
bool FindZipDirectory(const std::string& file, ZipDirectoryInfo& info);

// Writes archive prepended by stub to target, with every offset of the
// central directory moved by the stub's size, so that readers find the
// entries without a warning. Not for ZIP64 archives.
bool WriteZipWithPrefix(const std::string& stub, const std::string& archive, int targetFd);

}  // namespace arc
