#pragma once
// The 80 x 25 text screen that the program keeps; backends only show it.
#include <array>
#include <cstdint>

struct TextCell {
  char character = ' ';
  std::uint8_t attribute = 0x0F;  // low four bits foreground, bits 4-6 background, bit 7 blink
};

// A font to draw the screen with: each character's sixteen rows of eight pixels from the top, the
// leftmost pixel in the highest bit.
inline constexpr int kGlyphWidth = 8, kGlyphHeight = 16;
using TextGlyph = std::array<std::uint8_t, kGlyphHeight>;
using TextFont = std::array<TextGlyph, 256>;

struct TextScreen {
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  std::array<TextCell, kColumns * kRows> cells{};
  int cursorColumn = 1;       // 1 .. 80
  int cursorRow = 1;          // 1 .. 25
  std::uint64_t version = 0;  // grows with every change, so a backend can tell whether to redraw

  TextCell& At(int column, int row) { return cells.at((row - 1) * kColumns + (column - 1)); }
  const TextCell& At(int column, int row) const {
    return cells.at((row - 1) * kColumns + (column - 1));
  }
};
