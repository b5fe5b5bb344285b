#pragma once
// The CRC-32 that ARJ headers and data carry (reflected 0xEDB88320).

#include <cstddef>
#include <cstdint>

namespace arj {

class Crc32 {
public:
  // Start with 0; the result is the finished CRC, so calls can be chained.
  static uint32_t Update(uint32_t crc, const uint8_t* data, size_t size);
};

}  // namespace arj
