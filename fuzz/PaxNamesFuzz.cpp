// Tar streams as the pax name walk reads them (headers, sizes, records).

#include "fuzz/TempInputFile.h"
#include "modules/archivers/support/PaxNames.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TempInputFile input("input.tar");
  input.Write(data, size);
  // Each entry takes a 512-byte header of the stream.
  if (arc::PaxNamesWithNul(input.Path()).size() > size / 512 + 1)
    __builtin_trap();
  return 0;
}
