#pragma once
// The pattern of a hidden-surface hide: a picture file scaled to the repeat it is seen at, or
// random dots made row by row; its colours as 0xRRGGBB or as indexes into its palette.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bitmap/bmp.h"

// PATTERN "dots", "dots:COLOURS" (2 .. 256) or "dots:grey": random dots of that many colours.
struct DotsChoice {
  int colours = 16;
  bool grey = false;
};
std::optional<DotsChoice> ParseDots(std::string_view text);

struct HsrPattern {
  bool trueColour = false;  // colours are 0xRRGGBB; else indexes into `palette`
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> colours;  // width x height, rows from the top (none for dots)
  Palette palette{};
  int paletteEntries = kPaletteEntries;
  std::optional<DotsChoice> dots;  // rows made for each output row instead
  std::uint64_t dotsSeed = 0;

  // The colours for output row y: a row of the picture, tiled downwards, or that row's dots.
  std::span<const std::uint32_t> Row(int y, std::vector<std::uint32_t>& scratch) const;
};

// The pattern file scaled to `width` pixels (area averaging for colours, the nearest pixel for
// palette indexes; the height keeps the aspect), or kept as it is for a width of 0. `indexed`:
// colours are reduced to a palette of at most 256 (for a palette output).
HsrPattern LoadHsrPattern(const std::string& name, int width, bool indexed);
// Random dots `width` pixels wide, their colours drawn from the program's seeded random numbers
// and the dots from `seed`.
HsrPattern MakeDotsPattern(const DotsChoice& choice, int width, std::uint64_t seed);

// An 8-bit BMP picture read whole into memory, rows from the top, with its palette.
struct IndexedPicture {
  int width = 0;
  int height = 0;
  int bitCount = 8;
  std::vector<std::uint8_t> pixels;
  Palette palette{};
  int paletteEntries = 0;
};
IndexedPicture ReadBmpPicture(const std::string& name);

// Area-averaged scaling of 0xRRGGBB pixels.
std::vector<std::uint32_t> AreaScaled(std::span<const std::uint32_t> rgb, int width, int height,
                                      int toWidth, int toHeight);
