#include "platform/large_block.h"

#include <sys/mman.h>

#include <cstdint>

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;
constexpr std::size_t kSmallPage = 4096;

std::size_t RoundUp(std::size_t bytes, std::size_t unit) {
  return (bytes + unit - 1) / unit * unit;
}

}  // namespace

LargeBlock::LargeBlock(std::size_t bytes) : size_(bytes) {
  if (bytes == 0) return;
  if (bytes > SIZE_MAX - 2 * kLargePage) throw std::bad_alloc();
  // A large page must lie on a boundary of its own size: map one more and give back the ends.
  // The last part, short of a large page, stays in small pages rather than taking a whole one.
  const std::size_t whole = RoundUp(bytes, kSmallPage);
  const std::size_t asked = whole + kLargePage;
  void* mapped = mmap(nullptr, asked, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  auto* start = static_cast<std::byte*>(mapped);
  const auto address = reinterpret_cast<std::uintptr_t>(start);
  const std::size_t before = RoundUp(address, kLargePage) - address;
  if (before > 0) munmap(start, before);
  const std::size_t after = asked - before - whole;
  if (after > 0) munmap(start + before + whole, after);
  data_ = start + before;
  mapped_ = whole;
  // Only a request: where large pages are off or short, the block is made of small pages.
  madvise(data_, mapped_, MADV_HUGEPAGE);
}

LargeBlock::~LargeBlock() {
  if (data_ != nullptr) munmap(data_, mapped_);
}
