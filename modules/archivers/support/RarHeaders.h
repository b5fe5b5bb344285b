#pragma once
// Reads the file headers of a RAR 4 or RAR 5 archive (one volume) for what
// libarchive's listing lacks: each file's packed size and its method.
// Archives with encrypted headers give nothing. Stateless.

#include <cstdint>
#include <string>
#include <vector>

namespace arc {

struct RarFileHeader {
  uint64_t packedSize = 0;
  bool isDirectory = false;
  std::string method;  // "stored", "fastest", "fast", "normal", "good" or "best"
};

// The file headers in archive order, or nothing when the headers cannot be
// walked to the end.
std::vector<RarFileHeader> ReadRarHeaders(const std::string& file);

}  // namespace arc
