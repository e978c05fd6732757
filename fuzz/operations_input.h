#pragma once
// One input of the operations fuzzer: a few option bytes, then the three files the operations
// read. Layout: the option bytes, the input picture's length and the pattern's length (16 bits
// each, little-endian), the input picture, the pattern, and the colour map text as the rest.
// Lengths are cut to what is there, so every byte string splits into something.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// What each option byte chooses.
enum OperationOption : std::size_t {
  kOptionAlgorithm,  // an index of kAlgorithms (engine/algorithms.h), modulo their count
  kOptionFlags,      // bit 0: INVERT; bit 1: repeat scale typed in; bits 2-3 both set: SVGA16
  kOptionZScale,     // hundredths, 0 .. 2.00 (200 and above give 2)
  kOptionRepeatLow,  // the typed repeat scale (16 bits), brought into the dialog's range
  kOptionRepeatHigh,
  kOptionVideoKey,      // modulo 8: the digits 0 .. 6, else Enter for the proposed mode
  kOptionHidePalette1,  // three keys for the palette controls after a run, as kPaletteKeys
  kOptionHidePalette2,
  kOptionHidePalette3,
  kOptionHideStop,     // the stop key at this key poll of the run (0: never)
  kOptionShowPalette,  // a key for the palette controls after the display
  kOptionShowStop,     // the stop key at this key poll of the display (0: never)
  kOptionCount
};

// Palette control keys by option byte, modulo their count; 'x' leaves the controls.
inline constexpr std::array<char, 13> kPaletteKeys = {'0', '1', '2', '3', '4', '5', '6',
                                                      '7', '8', 'M', 'O', 'P', 'x'};

struct OperationsInput {
  std::array<std::uint8_t, kOptionCount> options{};
  std::span<const std::uint8_t> picture;
  std::span<const std::uint8_t> pattern;
  std::span<const std::uint8_t> colorMap;
};

inline constexpr std::size_t kLengthsAt = kOptionCount;
inline constexpr std::size_t kFilesAt = kOptionCount + 4;

inline OperationsInput SplitOperationsInput(std::span<const std::uint8_t> data) {
  OperationsInput split;
  const std::size_t optionBytes = std::min(data.size(), split.options.size());
  std::copy_n(data.begin(), optionBytes, split.options.begin());
  if (data.size() <= kLengthsAt) return split;
  const auto byteAt = [&data](std::size_t at) -> std::size_t {
    return at < data.size() ? data[at] : 0;
  };
  std::span<const std::uint8_t> rest = data.subspan(std::min(data.size(), kFilesAt));
  const auto take = [&rest](std::size_t length) {
    const std::span<const std::uint8_t> part = rest.first(std::min(length, rest.size()));
    rest = rest.subspan(part.size());
    return part;
  };
  split.picture = take(byteAt(kLengthsAt) | byteAt(kLengthsAt + 1) << 8);
  split.pattern = take(byteAt(kLengthsAt + 2) | byteAt(kLengthsAt + 3) << 8);
  split.colorMap = rest;
  return split;
}

inline std::vector<std::uint8_t> JoinOperationsInput(
    const std::array<std::uint8_t, kOptionCount>& options, std::span<const std::uint8_t> picture,
    std::span<const std::uint8_t> pattern, std::span<const std::uint8_t> colorMap) {
  std::vector<std::uint8_t> data(options.begin(), options.end());
  for (const std::size_t length : {picture.size(), pattern.size()}) {
    data.push_back(static_cast<std::uint8_t>(length & 0xFF));
    data.push_back(static_cast<std::uint8_t>(length >> 8));
  }
  data.insert(data.end(), picture.begin(), picture.end());
  data.insert(data.end(), pattern.begin(), pattern.end());
  data.insert(data.end(), colorMap.begin(), colorMap.end());
  return data;
}
