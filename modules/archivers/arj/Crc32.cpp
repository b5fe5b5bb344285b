/*
 * Computes a CRC-32 one byte at a time from a table built at compile time.
 */
#include "modules/archivers/arj/Crc32.h"

#include <array>

namespace arj {

namespace {

constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t crc = i;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    table[i] = crc;
  }
  return table;
}

constexpr auto kTable = MakeTable();

}  // namespace

uint32_t Crc32::Update(uint32_t crc, const uint8_t* data, size_t size) {
  // Undoes the inversion of the previous call's return, so chained calls equal one call over the
  // joined data.
  crc = ~crc;
  for (size_t i = 0; i < size; ++i)
    crc = kTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

}  // namespace arj
