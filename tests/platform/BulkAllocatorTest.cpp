#include "platform/BulkAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

// Growing from heap blocks into mapped ones and back down hands every block
// back to where it came from, with the values carried across.
TEST(BulkAllocator, VectorsGrowAcrossTheThresholdAndKeepTheirValues) {
  std::vector<uint32_t, BulkAllocator<uint32_t>> values;
  const size_t count = 3 * BulkMemory::Threshold / sizeof(uint32_t);
  for (size_t i = 0; i < count; ++i)
    values.push_back(uint32_t(i));
  EXPECT_EQ(std::accumulate(values.begin(), values.end(), uint64_t(0)), uint64_t(count) * (count - 1) / 2);
  values.resize(16);
  values.shrink_to_fit();
  EXPECT_EQ(values.back(), 15u);

  std::vector<std::vector<char, BulkAllocator<char>>> blocks;
  for (int i = 0; i < 4; ++i)
    blocks.emplace_back(BulkMemory::Threshold + size_t(i), char('a' + i));
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(blocks[size_t(i)].back(), char('a' + i));
}
