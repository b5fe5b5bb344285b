// Code lengths must fit the format's 16-bit limit and still form a complete
// prefix code, or the reference readers reject the block.

#include <gtest/gtest.h>

#include <algorithm>

#include "modules/archivers/lzh/HuffmanLengths.h"

using namespace lzh;

namespace {

// Sum of 2^-length over the used symbols, in units of 2^-16.
uint64_t KraftSum(const std::vector<uint8_t>& lengths) {
  uint64_t sum = 0;
  for (uint8_t l : lengths)
    if (l)
      sum += uint64_t(1) << (16 - l);
  return sum;
}

TEST(HuffmanLengths, LimitedCompleteAndPrefixFree) {
  std::vector<uint32_t> fibonacci(30, 0);
  fibonacci[0] = fibonacci[1] = 1;
  for (size_t i = 2; i < fibonacci.size(); ++i)
    fibonacci[i] = fibonacci[i - 1] + fibonacci[i - 2];
  std::vector<uint32_t> sparse(510, 0);
  sparse[3] = 7;
  sparse[300] = 1;
  sparse[509] = 90000;
  const std::vector<std::vector<uint32_t>> cases = {fibonacci, sparse, std::vector<uint32_t>(19, 5)};
  for (const auto& freq : cases) {
    std::vector<uint8_t> lengths = HuffmanLengths::Build(freq, 16);
    ASSERT_EQ(lengths.size(), freq.size());
    EXPECT_LE(*std::max_element(lengths.begin(), lengths.end()), 16);
    EXPECT_EQ(KraftSum(lengths), uint64_t(1) << 16);
    for (size_t i = 0; i < freq.size(); ++i)
      EXPECT_EQ(freq[i] != 0, lengths[i] != 0) << i;

    // Canonical codes: no code is a prefix of another.
    std::vector<uint16_t> codes = HuffmanLengths::Codes(lengths);
    for (size_t i = 0; i < codes.size(); ++i) {
      for (size_t j = 0; j < codes.size(); ++j) {
        if (i == j || !lengths[i] || !lengths[j] || lengths[i] > lengths[j])
          continue;
        EXPECT_NE(codes[j] >> (lengths[j] - lengths[i]), codes[i]) << i << " prefixes " << j;
      }
    }
  }
  // With one used symbol the caller writes the single-symbol form.
  std::vector<uint32_t> one(510, 0);
  one[65] = 1000;
  std::vector<uint8_t> lengths = HuffmanLengths::Build(one, 16);
  EXPECT_TRUE(std::all_of(lengths.begin(), lengths.end(), [](uint8_t l) { return l == 0; }));
}

}  // namespace
