#pragma once
// One entry of an LZH archive as its header describes it, with where it sits
// in the archive file. Plain data; no threading concerns.

#include <cstdint>
#include <string>

namespace lzh {

struct LzhEntry {
  std::string path;    // stored path, "/"-separated; folders end without "/"
  std::string method;  // the five-character method id, e.g. "-lh5-", "-lhd-"
  uint64_t compressedSize = 0;
  uint64_t originalSize = 0;
  int64_t modifiedTime = 0;  // seconds since the Unix epoch, UTC
  uint16_t crc = 0;          // CRC-16 of the original data
  uint8_t headerLevel = 0;
  uint8_t osId = 0;           // 'U' Unix, 'M' MS-DOS, 'w' Windows ...
  uint8_t attributes = 0;     // MS-DOS attribute byte
  uint32_t unixMode = 0;      // 0 when the header carries none
  uint64_t headerOffset = 0;  // where the entry's header starts in the archive
  uint64_t headerSize = 0;    // header bytes; the data follows them
  bool IsFolder() const { return method == "-lhd-"; }
  uint64_t TotalSize() const { return headerSize + compressedSize; }
};

}  // namespace lzh
