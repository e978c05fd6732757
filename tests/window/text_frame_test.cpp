// The text screen drawn as the window shows it: each cell the font's glyph in its colours, the
// blinking text and the cursor in their phases.
#include "platform/backends/text_frame.h"

#include <gtest/gtest.h>

#include <vector>

#include "display/font8x8.h"
#include "display/text_font.h"

namespace {

struct Frame {
  std::vector<std::uint8_t> pixels =
      std::vector<std::uint8_t>(static_cast<std::size_t>(kTextFrameWidth) * kTextFrameHeight);
  int At(int x, int y) const {
    return pixels.at(static_cast<std::size_t>(y) * kTextFrameWidth + x);
  }
};

Frame Draw(const TextScreen& screen, TextBlink blink) {
  Frame frame;
  DrawTextFrame(screen, TextModeFont(), blink, frame.pixels);
  return frame;
}

// Where the cell at column, row differs from the glyph of `shown` (each of its eight rows two
// pixel rows tall) in foreground over background; empty when it shows it.
std::string CellFault(const Frame& frame, int column, int row, unsigned char shown, int foreground,
                      int background, bool cursor = false) {
  const auto& rows = GlyphRows(shown);
  for (int line = 0; line < kCellHeight; ++line) {
    for (int x = 0; x < kCellWidth; ++x) {
      const bool set = (rows[line / 2] & (0x80 >> x)) != 0 || (cursor && line >= kCellHeight - 2);
      const int want = set ? foreground : background;
      const int seen = frame.At((column - 1) * kCellWidth + x, (row - 1) * kCellHeight + line);
      if (seen != want) {
        return "pixel " + std::to_string(x) + "," + std::to_string(line) + " of cell " +
               std::to_string(column) + "," + std::to_string(row) + " is " + std::to_string(seen) +
               ", not " + std::to_string(want);
      }
    }
  }
  return "";
}

TEST(TextFrame, CellsShowTheFontsGlyphsInTheirColoursAndTheCursorAndBlinkingInTheirPhases) {
  TextScreen screen;
  screen.At(1, 1) = {'A', 0x1F};           // white on blue
  screen.At(2, 1) = {'g', 0x4E};           // yellow on red: a glyph with a tail
  screen.At(80, 25) = {'#', 0x80 | 0x2A};  // blinking light green on green, the last cell
  screen.At(40, 12) = {'\xB0', 0x07};      // a code the font has no glyph for: blank
  screen.cursorColumn = 5;
  screen.cursorRow = 3;
  screen.At(5, 3) = {'x', 0x0C};  // the cursor takes the colour of the text under it

  const struct {
    TextBlink blink;
    bool cursor, blinkingShown;
  } phases[] = {
      {{.textOn = true, .cursorOn = true}, true, true},
      {{.textOn = true, .cursorOn = false}, false, true},
      {{.textOn = false, .cursorOn = true}, true, false},
  };
  for (const auto& phase : phases) {
    SCOPED_TRACE(std::to_string(phase.blink.textOn) + std::to_string(phase.blink.cursorOn));
    const Frame frame = Draw(screen, phase.blink);
    EXPECT_EQ(CellFault(frame, 1, 1, 'A', 15, 1), "");
    EXPECT_EQ(CellFault(frame, 2, 1, 'g', 14, 4), "");
    EXPECT_EQ(CellFault(frame, 80, 25, phase.blinkingShown ? '#' : ' ', 10, 2), "");
    EXPECT_EQ(CellFault(frame, 40, 12, ' ', 7, 0), "");
    EXPECT_EQ(CellFault(frame, 5, 3, 'x', 12, 0, phase.cursor), "");
    EXPECT_EQ(CellFault(frame, 3, 1, ' ', 15, 0), "");  // the blank screen: white on black
  }
}

TEST(TextFrame, TheSixteenTextColoursAndBlackBeyondThem) {
  const struct {
    int index;
    PresenterColour colour;
  } cases[] = {
      {0, {0, 0, 0}},    {1, {0, 0, 170}},   {6, {170, 85, 0}},    {7, {170, 170, 170}},
      {8, {85, 85, 85}}, {9, {85, 85, 255}}, {14, {255, 255, 85}}, {15, {255, 255, 255}},
      {16, {0, 0, 0}},   {255, {0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(TextColours().at(c.index), c.colour) << c.index;
}

}  // namespace
