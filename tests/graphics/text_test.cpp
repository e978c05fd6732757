/*
 * Checks text drawing by reading the screen back, and the 8x8 font table by reading its rows
 * directly. The screen tests open a mode, set scale and alignment, draw, then compare the bounds
 * and pixel counts with plain arithmetic. Scale and alignment stay set from one DrawText to the
 * next, so they must be set before the drawing they are meant for.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <set>

#include "display/font8x8.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

const std::string kBlock = "\xDB";  // the full block: its glyph is a filled square

TEST_F(GraphicsTest, TextLineHeightIsEightTimesTheScale) {
  Open256(0);
  for (int scale : {1, 2, 9}) {
    SetTextScale(scale);
    EXPECT_EQ(TextLineHeight("any text"), 8 * scale);
  }
  // The last scale taken was 9, so the height stays 8 * 9 = 72, for an empty string too.
  SetTextScale(0);  // below 1: the scale stays
  SetTextScale(-4);
  EXPECT_EQ(TextLineHeight(""), 72);
}

TEST_F(GraphicsTest, TextAlignmentPlacesTheReferencePoint) {
  struct Case {
    HorizontalAlign horizontal;
    VerticalAlign vertical;
    int scale, left, top;
  };
  // Two blocks at (100, 50): 16n wide, 8n high.
  const Case cases[] = {
      {HorizontalAlign::Left, VerticalAlign::Top, 1, 100, 50},
      {HorizontalAlign::Centre, VerticalAlign::Top, 1, 92, 50},
      {HorizontalAlign::Left, VerticalAlign::Centre, 1, 100, 46},
      {HorizontalAlign::Centre, VerticalAlign::Centre, 3, 76, 38},
  };
  // Centring moves the text back by half its size: at scale 3 two blocks are 48 by 24, so they
  // start at 100 - 24 = 76 and 50 - 12 = 38.
  for (const Case& c : cases) {
    SCOPED_TRACE("scale " + std::to_string(c.scale) + " left " + std::to_string(c.left));
    // Bounds and count take in the whole screen, so each case needs an empty one.
    Open256(0);
    SetTextScale(c.scale);
    SetTextAlign(c.horizontal, c.vertical);
    DrawText(100, 50, kBlock + kBlock);
    const Bounds b = DrawnBounds();
    EXPECT_EQ(b.left, c.left);
    EXPECT_EQ(b.top, c.top);
    EXPECT_EQ(b.right, c.left + 16 * c.scale - 1);
    EXPECT_EQ(b.bottom, c.top + 8 * c.scale - 1);
    EXPECT_EQ(CountNonZero(), 128L * c.scale * c.scale);
  }
}

TEST_F(GraphicsTest, GlyphsNotWhollyOnTheScreenAreLeftOut) {
  Open256(2);  // 640 wide
  SetTextScale(9);
  SetTextAlign(HorizontalAlign::Centre, VerticalAlign::Top);
  std::string line;
  for (int i = 0; i < 12; ++i) line += kBlock;
  DrawText(ScreenMaxX() >> 1, 100, line);
  // 864 pixels wide, so it starts at 319 - 432 = -113: glyphs 1, 2, 11 and 12 stick out.
  const Bounds b = DrawnBounds();
  // Glyph 2 covers -41 to 30 and is dropped whole, so drawing starts at 31; glyph 10 ends at 606,
  // and glyph 11 would reach 678, past 639.
  EXPECT_EQ(b.left, -113 + 2 * 72);
  EXPECT_EQ(b.right, -113 + 10 * 72 - 1);
  EXPECT_EQ(CountNonZero(), 8L * 72 * 72);
  ClearScreen();

  SetTextAlign(HorizontalAlign::Left, VerticalAlign::Top);
  SetTextScale(1);
  DrawText(-1, 10, kBlock);   // one column off the left
  DrawText(633, 20, kBlock);  // one column off the right
  DrawText(10, -1, kBlock);   // one row off the top
  DrawText(10, 473, kBlock);  // one row off the bottom
  EXPECT_EQ(CountNonZero(), 0);
  DrawText(632, 472, kBlock);  // the bottom right corner, just
  EXPECT_EQ(CountNonZero(), 64);
}

TEST_F(GraphicsTest, TextIsDrawnInTheDrawColourOverWhatIsThere) {
  Open256(0);
  SetSolidFill(5);
  FillBox(0, 0, 50, 50);
  SetDrawColour(9);
  SetTextScale(2);
  DrawText(10, 10, "A");
  long glyphPixels = 0;
  // Each set bit of a row is one pixel, which scale 2 turns into four.
  for (std::uint8_t row : GlyphRows('A')) glyphPixels += std::popcount(row);
  EXPECT_EQ(Count(9), glyphPixels * 4);
  // FillBox includes both corners, hence 51 by 51, and the glyph lies wholly inside the box.
  EXPECT_EQ(Count(5), 51L * 51 - glyphPixels * 4);  // no background box
}

TEST_F(GraphicsTest, ScaledGlyphIsTheSmallGlyphWithWholePixelsEnlarged) {
  Open256(0);
  DrawText(0, 0, "g");
  SetTextScale(3);
  DrawText(100, 0, "g");
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 24; ++x) {
      ASSERT_EQ(ReadPixel(100 + x, y), ReadPixel(x / 3, y / 3)) << x << "," << y;
    }
  }
}

TEST(Font, EveryPrintableCharacterHasItsOwnGlyphAndTheBlockIsFull) {
  std::set<std::array<std::uint8_t, 8>> seen;
  // Starts after the space, whose blank glyph would fail the pixel count.
  for (int code = 33; code <= 126; ++code) {
    SCOPED_TRACE(std::string(1, static_cast<char>(code)));
    const auto& rows = GlyphRows(static_cast<unsigned char>(code));
    EXPECT_TRUE(HasGlyph(static_cast<unsigned char>(code)));
    int pixels = 0;
    for (std::uint8_t row : rows) pixels += std::popcount(row);
    EXPECT_GT(pixels, 0);
    EXPECT_TRUE(seen.insert(rows).second) << "the same picture as another character";
  }
  EXPECT_TRUE(HasGlyph(' '));
  for (std::uint8_t row : GlyphRows(' ')) EXPECT_EQ(row, 0);
  for (std::uint8_t row : GlyphRows(219)) EXPECT_EQ(row, 0xFF);
  EXPECT_FALSE(HasGlyph(1));
  EXPECT_FALSE(HasGlyph(200));
  // A code without a glyph still gives eight rows, all blank.
  for (std::uint8_t row : GlyphRows(200)) EXPECT_EQ(row, 0);
}

TEST(Font, LettersAndDigitsLeaveTheLastColumnFreeToPartGlyphs) {
  for (int code = 0; code < 256; ++code) {
    if (!std::isalnum(code)) continue;
    for (std::uint8_t row : GlyphRows(static_cast<unsigned char>(code))) {
      // The lowest bit is the rightmost column; glyphs are set exactly 8 pixels apart, so this
      // column is the only sure gap.
      EXPECT_EQ(row & 1, 0) << static_cast<char>(code);
    }
  }
}

}  // namespace
