#pragma once
// The algorithms of the hide, in one table: each one's name, the way its copies run, what fills
// the gaps a fall in depth leaves, and the key that picks it in the algorithm dialog. The dialog,
// the settings, the command line and the engine all take their names from here.
#include <algorithm>
#include <array>
#include <string_view>

#include "shell/settings.h"

// Left to right, right to left, or outward both ways from the centre.
enum class Direction { LeftToRight, RightToLeft, Symmetric };

// What the positions between two copies that a fall in depth set apart get: nothing new, the
// mean of the two sides, or a ramp between them (rightward; leftward a ramp is the mean).
enum class GapFill { None, Mean, Ramp };

struct Algorithm {
  std::string_view name;
  Direction direction;
  GapFill fill;
  char dialogKey;  // upper case
};

// In the order the dialog and the command line's help list them.
inline constexpr std::array<Algorithm, 7> kAlgorithms = {{
    {"LTR", Direction::LeftToRight, GapFill::None, 'L'},
    {"SYMM", Direction::Symmetric, GapFill::None, 'S'},
    {"RTL", Direction::RightToLeft, GapFill::None, 'R'},
    {"LTR-EC", Direction::LeftToRight, GapFill::Mean, '1'},
    {"SYMM-EC", Direction::Symmetric, GapFill::Mean, '2'},
    {"RTL-EC", Direction::RightToLeft, GapFill::Mean, '3'},
    {"LTR-ECX", Direction::LeftToRight, GapFill::Ramp, 'X'},
}};

static_assert(std::ranges::all_of(kAlgorithms,
                                  [](const Algorithm& algorithm) {
                                    return decltype(Settings::Algorithm)::Holds(algorithm.name);
                                  }),
              "an algorithm's name is longer than the setting holds");

// LTR: what the dialog sets for a key that names no algorithm, and what a name of none works as
// (the dialog and the command line never give one).
inline constexpr const Algorithm& kDefaultAlgorithm = kAlgorithms[0];
// SYMM: the setting at start, and the command line's when --algorithm is not given.
inline constexpr const Algorithm& kStartAlgorithm = kAlgorithms[1];

constexpr const Algorithm& AlgorithmNamed(std::string_view name) {
  const auto found = std::ranges::find(kAlgorithms, name, &Algorithm::name);
  return found == kAlgorithms.end() ? kDefaultAlgorithm : *found;
}

constexpr const Algorithm& AlgorithmOfDialogKey(int upperKey) {
  const auto found = std::ranges::find(kAlgorithms, upperKey, &Algorithm::dialogKey);
  return found == kAlgorithms.end() ? kDefaultAlgorithm : *found;
}
