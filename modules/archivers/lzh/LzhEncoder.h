#pragma once
// The LZSS + static-Huffman block coder of the lh5/lh6/lh7 methods: lazy
// matching over hash chains, blocks cut where the statistics change.
// Threading: an encoder object is used by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "modules/archivers/lzh/LzhOptions.h"

namespace lzh {

class LzhMatcher;

// Fills buffer with up to size bytes; returns the count, 0 at the end,
// or a negative value on a read error.
using LzhReader = std::function<std::ptrdiff_t(uint8_t* buffer, size_t size)>;
// Takes the next piece of output; returns false on a write error.
using LzhWriter = std::function<bool(const uint8_t* data, size_t size)>;

struct LzhEncodeResult {
  bool ok = false;
  uint64_t originalSize = 0;
  uint64_t compressedSize = 0;
  uint16_t crc = 0;  // CRC-16 of the original data
};

class LzhEncoder {
public:
  // method must be Lh5, Lh6 or Lh7 (Lh1 is treated as Lh5).
  LzhEncoder(LzhMethod method, int level = 7);
  ~LzhEncoder();
  // May be called again for the next file; the window is allocated once.
  LzhEncodeResult Encode(const LzhReader& read, const LzhWriter& write);

  static int DictionaryBits(LzhMethod method);

private:
  int dictBits_;
  int level_;
  std::unique_ptr<LzhMatcher> matcher_;
};

}  // namespace lzh
