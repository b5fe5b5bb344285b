#pragma once
// Writes level-2 LZH headers: the common part with its header CRC, then the
// extended headers for file name, folder name (0xFF separators), the names'
// code page, Windows time stamps, Unix permissions and Unix time.

#include <cstdint>
#include <string>
#include <vector>

namespace lzh {

struct LzhHeaderFields {
  std::string method = "-lh0-";
  std::string storedPath;  // "/"-separated, in the encoding osId implies
  uint8_t osId = 'U';      // 'U': UTF-8 names (Unix); 'w': CP932 names (Windows)
  uint32_t codePage = 0;   // the names' Windows code page (932), 0: none written
  bool folder = false;
  uint64_t compressedSize = 0;
  uint64_t originalSize = 0;
  int64_t modifiedTime = 0;  // Unix seconds
  uint32_t modifiedNanoseconds = 0;
  int64_t accessTime = 0;
  int64_t creationTime = 0;  // 0: unknown, the modification time is written
  uint32_t creationNanoseconds = 0;
  uint16_t crc = 0;
  uint16_t unixMode = 0;  // permission bits and file type, as st_mode
};

class LzhHeader {
public:
  // The complete header; its size does not depend on the method or sizes,
  // so a header can be rewritten in place once the data is known.
  static std::vector<uint8_t> Level2(const LzhHeaderFields& fields);
};

}  // namespace lzh
