/*
 * Computes a CRC-16 with tables built at compile time, eight bytes per step and the rest singly;
 * the result can be passed back in to continue.
 */
#include "modules/archivers/lzh/Crc16.h"

#include <array>

namespace lzh {

namespace {

// Eight tables, so that eight bytes are folded in per step.
constexpr std::array<std::array<uint16_t, 256>, 8> MakeTables() {
  std::array<std::array<uint16_t, 256>, 8> tables{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    tables[0][i] = static_cast<uint16_t>(crc);
  }
  // tables[k][i] is the effect of byte i followed by k zero bytes, derived from the table before
  // it.
  for (unsigned i = 0; i < 256; ++i)
    for (int k = 1; k < 8; ++k)
      tables[k][i] = static_cast<uint16_t>((tables[k - 1][i] >> 8) ^ tables[0][tables[k - 1][i] & 0xFF]);
  return tables;
}

constexpr auto kTables = MakeTables();

}  // namespace

uint16_t Crc16::Update(uint16_t crc, const uint8_t* data, size_t size) {
  const auto& t = kTables;
  while (size >= 8) {
    // The 16-bit state overlaps only the first two bytes. data[0] has seven bytes after it, hence
    // table 7.
    crc = static_cast<uint16_t>(t[7][(crc ^ data[0]) & 0xFF] ^ t[6][((crc >> 8) ^ data[1]) & 0xFF] ^ t[5][data[2]] ^
                                t[4][data[3]] ^ t[3][data[4]] ^ t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]]);
    data += 8;
    size -= 8;
  }
  for (size_t i = 0; i < size; ++i)
    crc = static_cast<uint16_t>(t[0][(crc ^ data[i]) & 0xFF] ^ (crc >> 8));
  return crc;
}

}  // namespace lzh
