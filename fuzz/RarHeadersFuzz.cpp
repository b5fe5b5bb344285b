// RAR 4 and RAR 5 block headers, as the RAR module walks them for packed
// sizes and methods.

#include "fuzz/TempInputFile.h"
#include "modules/archivers/support/RarHeaders.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TempInputFile input("input.rar");
  input.Write(data, size);
  // Every header lies within the file, so no more headers than bytes.
  if (arc::ReadRarHeaders(input.Path()).files.size() > size)
    __builtin_trap();
  return 0;
}
