// ZIP central directories, with prefixes and ZIP64 records.

#include "fuzz/TempInputFile.h"
#include "modules/archivers/support/ZipDirectory.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TempInputFile input("input.zip");
  input.Write(data, size);
  arc::ZipDirectoryInfo info;
  // The end record takes at least 22 bytes, so in a file of 100 bytes it can start no later than
  // offset 78.
  if (arc::FindZipDirectory(input.Path(), info) && info.endRecordOffset + 22 > size)
    __builtin_trap();
  arc::ReadZipDirectory(input.Path());
  return 0;
}
