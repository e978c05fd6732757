#pragma once
// The bytes of a file's buffer. Growing it stores nothing in the new bytes: only what a read or
// a write has stored is ever used, and a megabyte zeroed for a few header bytes costs a
// millisecond (the system gives every new page zeroed anyway, once it is first touched).
#include <cstdint>
#include <memory>
#include <vector>

template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <typename U>
  explicit UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}

  // A new element is default-initialised: for bytes, left as it is.
  template <typename U>
  void construct(U* place) {
    std::uninitialized_default_construct_n(place, 1);
  }
  template <typename U, typename... Args>
  void construct(U* place, Args&&... args) {
    std::construct_at(place, std::forward<Args>(args)...);
  }
};

using FileBuffer = std::vector<std::uint8_t, UninitialisedAllocator<std::uint8_t>>;
