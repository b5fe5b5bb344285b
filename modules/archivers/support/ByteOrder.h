/*
 * Reads and writes integers byte by byte, so host byte order and pointer alignment do not matter.
 * Wider fields are built from narrower ones, low half first; callers guarantee that enough bytes
 * lie behind the pointer.
 */
#pragma once
// Little-endian fields as every archive format here stores them.

#include <cstdint>
#include <vector>

namespace arc {

inline uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Bytes 78 56 34 12 give 0x5678 | 0x1234 << 16 = 0x12345678. The cast keeps a high half of 0x8000
// or more out of a signed shift.
inline uint32_t Get32(const uint8_t* p) { return Get16(p) | (static_cast<uint32_t>(Get16(p + 2)) << 16); }
inline uint64_t Get64(const uint8_t* p) { return Get32(p) | (static_cast<uint64_t>(Get32(p + 4)) << 32); }

inline void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v & 0xffff);
  Put16(p + 2, v >> 16);
}

inline void Append16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Append32(std::vector<uint8_t>& out, uint32_t v) {
  Append16(out, v & 0xffff);
  Append16(out, v >> 16);
}
inline void Append64(std::vector<uint8_t>& out, uint64_t v) {
  Append32(out, static_cast<uint32_t>(v));
  Append32(out, static_cast<uint32_t>(v >> 32));
}

}  // namespace arc
