#pragma once
// Reads the file headers of a RAR 4 or RAR 5 archive (one volume) for what
// libarchive's listing lacks: each file's packed size and its method, and
// whether the archive ends where its blocks say.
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

struct RarHeaders {
  // In archive order; empty when the headers cannot be walked to the end.
  std::vector<RarFileHeader> files;
  // A block runs past the end of the file, or a RAR 5 archive stops before
  // its end block: the archive was cut short.
  bool cut = false;
};

RarHeaders ReadRarHeaders(const std::string& file);

}  // namespace arc
