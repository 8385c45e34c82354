#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/page_memory.h"

namespace tesk {
namespace {

// Blocks come back at the asked alignment, zeroed and writable to their
// last byte; releasing them and asking again works (the sanitizer build and
// the system check the memory).
TEST(PageMemory, BlocksAreAlignedZeroedAndWritableToTheEnd) {
  struct Case {
    std::size_t size;
    std::size_t alignment;
  };
  const Case cases[] = {
      {4096, 4096},
      {8192, 4096},
      {std::size_t{1} << 20, 4096},
      {std::size_t{4} << 20, std::size_t{4} << 20},
      {std::size_t{64} << 10, std::size_t{2} << 20},
      {std::size_t{16} << 20, 4096},
  };
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      auto* block = static_cast<unsigned char*>(allocatePages(c.size, c.alignment));
      ASSERT_NE(block, nullptr);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % c.alignment, 0u) << c.size << " " << c.alignment;
      EXPECT_EQ(block[0], 0);
      EXPECT_EQ(block[c.size / 2], 0);
      EXPECT_EQ(block[c.size - 1], 0);
      std::memset(block, 0xAB, c.size);
      EXPECT_EQ(block[c.size - 1], 0xAB);
      releasePages(block, c.size);
    }
  }
}

}  // namespace
}  // namespace tesk
