/*
 * Derives length-limited Huffman code lengths from symbol frequencies, then canonical codes from
 * those lengths. Build repeats an unrestricted heap construction on ever flatter frequencies until
 * the longest code fits; Codes needs only the lengths, so a decoder can rebuild the same codes.
 */
#include "modules/archivers/lzh/HuffmanLengths.h"

#include <algorithm>
#include <queue>

namespace lzh {

namespace {

// Plain Huffman lengths from a heap; may exceed any limit.
std::vector<uint8_t> UnlimitedLengths(const std::vector<uint32_t>& freq) {
  // A negative left marks a leaf, whose right then holds the symbol.
  struct Node {
    uint64_t weight;
    int left, right;
  };
  std::vector<Node> nodes;
  using Item = std::pair<uint64_t, int>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
  std::vector<int> leafOf(freq.size(), -1);
  for (size_t i = 0; i < freq.size(); ++i) {
    if (freq[i] == 0)
      continue;
    leafOf[i] = static_cast<int>(nodes.size());
    nodes.push_back({freq[i], -1, static_cast<int>(i)});
    heap.push({freq[i], leafOf[i]});
  }
  while (heap.size() > 1) {
    Item a = heap.top();
    heap.pop();
    Item b = heap.top();
    heap.pop();
    nodes.push_back({a.first + b.first, a.second, b.second});
    heap.push({a.first + b.first, static_cast<int>(nodes.size()) - 1});
  }
  std::vector<uint8_t> lengths(freq.size(), 0);
  std::vector<int> depth(nodes.size(), 0);
  // Parents are appended after their children, so going backwards each depth is known before it is
  // passed down.
  for (int n = static_cast<int>(nodes.size()) - 1; n >= 0; --n) {
    if (nodes[n].left < 0) {
      lengths[nodes[n].right] = static_cast<uint8_t>(std::min(depth[n], 255));
    } else {
      depth[nodes[n].left] = depth[n] + 1;
      depth[nodes[n].right] = depth[n] + 1;
    }
  }
  return lengths;
}

}  // namespace

std::vector<uint8_t> HuffmanLengths::Build(const std::vector<uint32_t>& frequencies, int maxLength) {
  size_t used = std::count_if(frequencies.begin(), frequencies.end(), [](uint32_t f) { return f != 0; });
  if (used < 2)
    return std::vector<uint8_t>(frequencies.size(), 0);
  std::vector<uint32_t> freq = frequencies;
  for (;;) {
    std::vector<uint8_t> lengths = UnlimitedLengths(freq);
    if (*std::max_element(lengths.begin(), lengths.end()) <= maxLength)
      return lengths;
    // Flatten the distribution until the tree fits; used symbols stay used.
    for (uint32_t& f : freq)
      if (f != 0)
        f = (f >> 1) | 1;
  }
}

std::vector<uint16_t> HuffmanLengths::Codes(const std::vector<uint8_t>& lengths) {
  int maxLength = 0;
  for (uint8_t l : lengths)
    maxLength = std::max<int>(maxLength, l);
  std::vector<uint32_t> count(maxLength + 2, 0), next(maxLength + 2, 0);
  // Unused symbols must stay out of count[0], which feeds the first code below.
  for (uint8_t l : lengths)
    if (l)
      ++count[l];
  uint32_t code = 0;
  // Lengths 2, 1, 2 start length 1 at 0 and length 2 at (0 + 1) << 1 = 2, giving codes 10, 0, 11.
  for (int l = 1; l <= maxLength; ++l) {
    code = (code + count[l - 1]) << 1;
    next[l] = code;
  }
  std::vector<uint16_t> codes(lengths.size(), 0);
  for (size_t i = 0; i < lengths.size(); ++i)
    if (lengths[i])
      codes[i] = static_cast<uint16_t>(next[lengths[i]]++);
  return codes;
}

}  // namespace lzh
