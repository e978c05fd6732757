#pragma once
// The 80 x 25 text screen drawn as a picture, as a text-mode adapter shows it: cells of 8 x 16
// pixels in the sixteen text colours, blinking text and the blinking cursor. A window shows the
// picture like any other frame; the font is handed in, so that this part knows no one font.
#include <array>
#include <cstdint>
#include <span>

#include "platform/presenter.h"
#include "platform/text_screen.h"

inline constexpr int kCellWidth = 8, kCellHeight = 16;
inline constexpr int kTextFrameWidth = TextScreen::kColumns * kCellWidth;  // 640
inline constexpr int kTextFrameHeight = TextScreen::kRows * kCellHeight;   // 400

// Each character's sixteen rows from the top, the leftmost pixel in the highest bit.
using TextGlyph = std::array<std::uint8_t, kCellHeight>;
using TextFont = std::array<TextGlyph, 256>;

// The frame's palette: the sixteen text colours at indices 0..15, black beyond.
const std::array<PresenterColour, 256>& TextColours();

// What blinks is shown in its on phase: blinking text in its colour (else in its background),
// the cursor (two lines at the foot of its cell, in the colour of the text there).
struct TextBlink {
  bool textOn = true;
  bool cursorOn = true;
};

// The screen into frame: kTextFrameWidth x kTextFrameHeight palette indices, row by row.
void DrawTextFrame(const TextScreen& screen, const TextFont& font, TextBlink blink,
                   std::span<std::uint8_t> frame);
