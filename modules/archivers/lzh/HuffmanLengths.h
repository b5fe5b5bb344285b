#pragma once
// Code lengths and canonical codes of a static Huffman code, limited to a
// maximum length, as the lh5-style block coder stores them.

#include <cstdint>
#include <vector>

namespace lzh {

class HuffmanLengths {
public:
  // Lengths for each symbol (0 for unused ones). With fewer than two used
  // symbols every length is 0: the caller writes such a table in its
  // single-symbol form.
  static std::vector<uint8_t> Build(const std::vector<uint32_t>& frequencies, int maxLength);
  // Canonical codes: shorter codes first, equal lengths in symbol order.
  static std::vector<uint16_t> Codes(const std::vector<uint8_t>& lengths);
};

}  // namespace lzh
