/*
 * Draws pseudo-random numbers from one 64-bit state that advances by a constant and is then
 * scrambled, so equal seeds repeat equal sequences. A fixed seed takes effect only when
 * SeedRandomFromTimeOfDay is called.
 */
#include "shell/random.h"

#include <chrono>

namespace {
constexpr std::uint64_t kUnseeded = 0x9E3779B97F4A7C15ull;
std::uint64_t state = kUnseeded;
std::optional<std::uint64_t> fixedSeed;

// splitmix64: small, fast and good enough for palettes and shapes.
std::uint64_t Next() {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
}  // namespace

void SeedRandom(std::uint64_t seed) {
  state = seed;
}

void ResetRandom() {
  state = kUnseeded;
}

void SetFixedSeed(std::optional<std::uint64_t> seed) {
  fixedSeed = seed;
}

void SeedRandomFromTimeOfDay() {
  if (fixedSeed) {
    SeedRandom(*fixedSeed);
    return;
  }
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  SeedRandom(static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
}

int Random(int n) {
  if (n < 1) return 0;
  // Scales the upper 32 bits to the range by multiply and shift: 0x80000000 with n = 6 gives 3.
  return static_cast<int>(((Next() >> 32) * static_cast<std::uint64_t>(n)) >> 32);
}
