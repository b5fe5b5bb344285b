// LZH headers of levels 0 to 3, read to find each entry's extent.

#include "fuzz/TempInputFile.h"
#include "modules/archivers/lzh/LzhArchiveIndex.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TempInputFile input("input.lzh");
  input.Write(data, size);
  std::vector<lzh::LzhEntry> entries;
  lzh::LzhArchiveIndex::Read(input.Path(), entries);
  // The writer copies entries by these extents: each lies inside the file,
  // after the one before it.
  uint64_t end = 0;
  for (const lzh::LzhEntry& entry : entries) {
    if (entry.headerOffset < end || entry.headerSize == 0 || entry.headerOffset + entry.TotalSize() > size)
      __builtin_trap();
    end = entry.headerOffset + entry.TotalSize();
  }
  return 0;
}
