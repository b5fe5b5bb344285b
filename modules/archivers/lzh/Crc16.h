#pragma once
// The CRC-16 of LZH archives (reflected polynomial 0xA001, start 0), used
// for the data and for level-2 header checks.

#include <cstddef>
#include <cstdint>

namespace lzh {

class Crc16 {
public:
  static uint16_t Update(uint16_t crc, const uint8_t* data, size_t size);
};

}  // namespace lzh
