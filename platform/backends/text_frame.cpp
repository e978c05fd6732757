/*
 * Turns the character grid into one palette index per pixel, cell by cell, and supplies the
 * palette that gives those indices their colours. Nothing is remembered between calls: the caller
 * passes the blink phase in and owns the frame.
 */
#include "platform/backends/text_frame.h"

#include <algorithm>

namespace {

// The cursor's lines, the two at the foot of the cell.
constexpr int kCursorFirstLine = kCellHeight - 2;

constexpr std::array<PresenterColour, 256> MakeTextColours() {
  // Black, blue, green, cyan, red, magenta, brown, light grey, then their bright forms.
  constexpr std::uint8_t kRgb[16][3] = {
      {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},  {170, 0, 0},   {170, 0, 170},
      {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},  {85, 255, 85}, {85, 255, 255},
      {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255}};
  // The braces zero every entry, which is what makes indices 16 to 255 black.
  std::array<PresenterColour, 256> colours{};
  for (int i = 0; i < 16; ++i) colours[i] = {kRgb[i][0], kRgb[i][1], kRgb[i][2]};
  return colours;
}

constexpr std::array<PresenterColour, 256> kTextColours = MakeTextColours();

}  // namespace

const std::array<PresenterColour, 256>& TextColours() {
  return kTextColours;
}

void DrawTextFrame(const TextScreen& screen, const TextFont& font, TextBlink blink,
                   std::span<std::uint8_t> frame) {
  const auto size = static_cast<std::size_t>(kTextFrameWidth) * kTextFrameHeight;
  // A frame under 256000 bytes is left untouched; in a larger one the rest stays as it was.
  if (frame.size() < size) return;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      const TextCell& cell = screen.At(column, row);
      const auto foreground = static_cast<std::uint8_t>(cell.attribute & 0x0F);
      // Bit 7 means blinking, so only eight backgrounds exist: 0x9E is colour 14 on 1, blinking.
      const auto background = static_cast<std::uint8_t>((cell.attribute >> 4) & 0x07);
      const bool shown = blink.textOn || (cell.attribute & 0x80) == 0;
      const bool cursor =
          blink.cursorOn && column == screen.cursorColumn && row == screen.cursorRow;
      // Without the cast, a signed char above 127 would become a huge index and at() would throw.
      const TextGlyph& glyph = font.at(static_cast<unsigned char>(cell.character));
      const int top = (row - 1) * kCellHeight, left = (column - 1) * kCellWidth;
      for (int line = 0; line < kCellHeight; ++line) {
        std::uint8_t bits = shown ? glyph[line] : 0;
        // Set after the blink test, so the cursor shows even over text in its off phase.
        if (cursor && line >= kCursorFirstLine) bits = 0xFF;
        std::uint8_t* out =
            frame.data() + static_cast<std::size_t>(top + line) * kTextFrameWidth + left;
        for (int x = 0; x < kCellWidth; ++x) {
          out[x] = (bits & (0x80 >> x)) != 0 ? foreground : background;
        }
      }
    }
  }
}
