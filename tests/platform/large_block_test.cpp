/*
 * Holds LargeBlock to its alignment, zeroing, size and refusal, and LargeArray to constructing and
 * destroying its objects. The block tests look at raw bytes and at exceptions, while the array
 * test reads a global count that constructors raise and destructors lower.
 */
#include "platform/large_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

// Every size is usable whole and zeroed, and starts on a large page's boundary, where the system
// can back it with large pages.
TEST(LargeBlock, EverySizeStartsOnALargePageAndIsZeroedAndWritableWhole) {
  // 6'292'480 is three large pages and 1024 bytes, so its tail lies in a fourth.
  for (const std::size_t size : {std::size_t{1}, std::size_t{4095}, kLargePage - 1, kLargePage,
                                 std::size_t{6'292'480}, 5 * kLargePage + 1}) {
    SCOPED_TRACE(size);
    LargeBlock block(size);
    ASSERT_NE(block.Data(), nullptr);
    EXPECT_EQ(block.Size(), size);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.Data()) % kLargePage, 0U);
    EXPECT_TRUE(std::all_of(block.Data(), block.Data() + size,
                            [](std::byte b) { return b == std::byte{0}; }));
    std::fill_n(block.Data(), size, std::byte{0xA5});
    EXPECT_EQ(block.Data()[size - 1], std::byte{0xA5});
  }
}

TEST(LargeBlock, NothingAskedIsNothingMappedAndTooMuchIsRefused) {
  const LargeBlock empty(0);
  EXPECT_EQ(empty.Data(), nullptr);
  EXPECT_EQ(empty.Size(), 0U);
  // Rounding SIZE_MAX up to a page would wrap round to 0, while 2^62 is already a multiple of 2
  // MiB and is simply too big.
  EXPECT_THROW(LargeBlock(SIZE_MAX), std::bad_alloc);
  EXPECT_THROW(LargeBlock(std::size_t{1} << 62), std::bad_alloc);
}

int alive = 0;

struct Counted {
  Counted() { ++alive; }
  ~Counted() { --alive; }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;
  int value = 7;
};

TEST(LargeArray, MakesEveryObjectAndEndsEveryOne) {
  {
    LargeArray<Counted> objects(1000);
    EXPECT_EQ(alive, 1000);
    EXPECT_EQ(objects.size(), 1000U);
    EXPECT_EQ(objects[999].value, 7);
    EXPECT_EQ(&objects.Span().back(), &objects[999]);
  }
  EXPECT_EQ(alive, 0);
}

}  // namespace
