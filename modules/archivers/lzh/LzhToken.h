#pragma once
// One literal or match of the lh5-family coder, and the sizes of its alphabets.

#include <cstdint>

namespace lzh {

constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 256;
constexpr int kLiteralCodes = 256 + kMaxMatch - kMinMatch + 1;  // 510

struct LzhToken {
  uint16_t code;    // literal byte, or 256 + length - 3
  uint16_t offset;  // distance - 1, for matches
};

inline int BitLength(uint32_t v) {
  int n = 0;
  while (v) {
    ++n;
    v >>= 1;
  }
  return n;
}

}  // namespace lzh
