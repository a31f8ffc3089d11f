// Memory for large blocks: whole, aligned for huge pages, and a list that
// grows from ordinary memory into it and back keeps every entry.
#include "base/large_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

TEST(LargeBlocks, EveryByteAskedForIsThereOnAHugePageBoundary) {
  for (size_t bytes : {host::kLargeBlockBytes, (size_t{3} << 20) + 1, size_t{4} << 20}) {
    SCOPED_TRACE(bytes);
    auto* block = static_cast<unsigned char*>(host::AllocateLarge(bytes));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % (2u << 20), 0u);
    std::memset(block, 0xA5, bytes);
    EXPECT_EQ(block[0], 0xA5);
    EXPECT_EQ(block[bytes - 1], 0xA5);
    host::FreeLarge(block, bytes);
  }
}

TEST(LargeBlocks, AListKeepsItsEntriesAcrossTheThreshold) {
  std::vector<uint32_t, host::LargeAllocator<uint32_t>> list;
  const uint32_t count = 3 * host::kLargeBlockBytes / sizeof(uint32_t);
  for (uint32_t i = 0; i < count; ++i) list.push_back(i * 7u);
  for (uint32_t i = 0; i < count; ++i) ASSERT_EQ(list[i], i * 7u) << i;
  list.resize(16);
  list.shrink_to_fit();  // back into ordinary memory
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(list[i], i * 7u);
}

}  // namespace
