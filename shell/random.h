#pragma once
// The program's one pseudo-random generator.
#include <cstdint>
#include <optional>

void SeedRandom(std::uint64_t seed);
void ResetRandom();              // the state before any seed; a fixed seed set by a test stays
void SeedRandomFromTimeOfDay();  // uses the fixed seed instead when one is set (tests)
// Stands for the time of day. A test fixes it before it runs the program (or a command), which
// starts with ResetProgramRecords: so the reset leaves it, and the test sets it back.
void SetFixedSeed(std::optional<std::uint64_t> seed);
int Random(int n);  // 0 .. n - 1; Random(0) (and any n below 1) gives 0
