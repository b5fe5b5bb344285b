// ARJ archives: the headers, then the data of every entry small enough to
// decode quickly, which must never come out longer than its header says.

#include "fuzz/TempInputFile.h"
#include "modules/archivers/arj/ArjReader.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr uint32_t MaxDecodedBytes = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TempInputFile input("input.arj");
  input.Write(data, size);
  arj::ArjReader reader;
  if (!reader.Open(input.Path()).Ok())
    return 0;
  for (const arj::ArjEntry& entry : reader.Entries()) {
    if (entry.originalSize > MaxDecodedBytes)
      continue;
    uint64_t received = 0;
    reader.Extract(entry, [&](const uint8_t*, size_t n) {
      received += n;
      return true;
    });
    if (received > entry.originalSize)
      __builtin_trap();
  }
  return 0;
}
