#pragma once
// Memory of megabytes that a program keeps while it runs, taken where the system can back it with
// large pages (2 MiB on a PC): a few page faults take it instead of one per 4 KiB, and the system
// gives it back at the end in a few steps. Freeing thousands of small pages once the processors
// have gone idle (after a pause at the keys) costs milliseconds on a virtual machine.
#include <cstddef>
#include <memory>
#include <new>
#include <span>

class LargeBlock {
 public:
  explicit LargeBlock(std::size_t bytes);  // zeroed until first written; std::bad_alloc if refused
  ~LargeBlock();
  LargeBlock(const LargeBlock&) = delete;
  LargeBlock& operator=(const LargeBlock&) = delete;

  std::byte* Data() const { return data_; }
  std::size_t Size() const { return size_; }

 private:
  std::byte* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;
};

// `count` objects of T in a block of their own, default-initialised (arrays of bytes are not
// zeroed by the program: the pages are, when first touched).
template <typename T>
class LargeArray {
 public:
  explicit LargeArray(std::size_t count) : block_(count * sizeof(T)), count_(count) {
    static_assert(alignof(T) <= alignof(std::max_align_t));
    std::uninitialized_default_construct_n(Objects(), count_);
  }
  ~LargeArray() { std::destroy_n(Objects(), count_); }
  LargeArray(const LargeArray&) = delete;
  LargeArray& operator=(const LargeArray&) = delete;

  T& operator[](std::size_t i) { return Objects()[i]; }
  const T& operator[](std::size_t i) const { return Objects()[i]; }
  std::size_t size() const { return count_; }
  std::span<T> Span() { return {Objects(), count_}; }

 private:
  T* Objects() const { return std::launder(reinterpret_cast<T*>(block_.Data())); }
  LargeBlock block_;
  std::size_t count_;
};
