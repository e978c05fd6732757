/*
 * Checks the colours behind the pixel indexes, both as ScreenColour reports them and as the
 * presenter receives them with a frame. A 256-colour screen is changed through SetDacColour and a
 * 16-colour screen through SetPalette16; each call is ignored on the other kind. A palette change
 * reaches LastPalette only once a frame is presented, so the tests call PresentFrame before
 * looking there.
 */
#include <gtest/gtest.h>

#include "tests/graphics/graphics_fixture.h"

namespace {

struct Rgb {
  int red, green, blue;
};

void ExpectColour(PresenterColour shown, Rgb expected) {
  EXPECT_EQ(shown.red, expected.red);
  EXPECT_EQ(shown.green, expected.green);
  EXPECT_EQ(shown.blue, expected.blue);
}

// The 16 standard colours, as both kinds show them after opening.
const Rgb kStandard[16] = {{0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                           {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                           {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                           {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};

TEST_F(GraphicsTest, BothKindsStartWithTheSixteenStandardColours) {
  for (bool sixteen : {false, true}) {
    SCOPED_TRACE(sixteen ? kScreenSvga16 : kScreenSvga256);
    // The second round opens over the first screen without closing it, so the standard colours
    // must also be restored on a switch of kind.
    OpenGraphicsScreen(sixteen ? kScreenSvga16 : kScreenSvga256, 0);
    PresentFrame();
    for (int i = 0; i < 16; ++i) {
      SCOPED_TRACE(i);
      ExpectColour(ScreenColour(i), kStandard[i]);
      ExpectColour(presenter.LastPalette()[static_cast<std::size_t>(i)], kStandard[i]);
    }
  }
}

TEST_F(GraphicsTest, DefaultPaletteOf256ColoursHasAGreyRampAndColourRings) {
  Open256(0);
  // Starts below 0 so that the black first entry passes the strictly rising check.
  int previous = -1;
  for (int i = 16; i < 32; ++i) {
    const PresenterColour c = ScreenColour(i);
    EXPECT_EQ(c.red, c.green);
    EXPECT_EQ(c.green, c.blue);
    EXPECT_GT(c.red, previous);
    previous = c.red;
  }
  EXPECT_EQ(ScreenColour(16).red, 0);
  EXPECT_EQ(ScreenColour(31).red, 255);
  // Each ring of 24 starts at blue and passes magenta, red, yellow, green and cyan.
  ExpectColour(ScreenColour(32), {0, 0, 255});
  // Six main hues over 24 entries put them four apart.
  ExpectColour(ScreenColour(32 + 4), {255, 0, 255});
  ExpectColour(ScreenColour(32 + 8), {255, 0, 0});
  ExpectColour(ScreenColour(32 + 12), {255, 255, 0});
  ExpectColour(ScreenColour(32 + 16), {0, 255, 0});
  ExpectColour(ScreenColour(32 + 20), {0, 255, 255});
  ExpectColour(ScreenColour(32 + 24), {125, 125, 255});  // the paler ring after it
  // A third is three rings of 24, hence the step of 72. Pure blue falls from 255 to 113 and then
  // 65.
  ExpectColour(ScreenColour(32 + 72), {0, 0, 113});      // the darker third
  ExpectColour(ScreenColour(32 + 144), {0, 0, 65});      // and the darkest
  // Three thirds of 72 entries end at 32 + 216 = 248, and the eight left over are black.
  for (int i = 248; i < 256; ++i) ExpectColour(ScreenColour(i), {0, 0, 0});
}

TEST_F(GraphicsTest, DacColoursAreSixBitAndReachThePresenter) {
  Open256(0);
  WritePixel(3, 3, 5);
  // Six-bit levels are widened to eight bits: 63 becomes the full 255 and 32 becomes 130.
  SetDacColour(5, 63, 0, 32);
  ExpectColour(ScreenColour(5), {255, 0, 130});
  // 127 and -1 both keep 63 and show as 255, while 65 keeps 1 and shows as 4.
  SetDacColour(6, 64 + 63, -1, 65);  // only the low six bits count
  ExpectColour(ScreenColour(6), {255, 255, 4});
  SetDacColour(256, 1, 1, 1);  // no such entry
  SetDacColour(-1, 1, 1, 1);
  // Had -1 wrapped round to the last entry, this would read 4, 4, 4.
  ExpectColour(ScreenColour(255), {0, 0, 0});
  PresentFrame();
  ExpectColour(presenter.LastPalette()[5], {255, 0, 130});
  EXPECT_EQ(presenter.LastFrame()[3 * 320 + 3], 5);  // the pixel keeps its index
  SetPalette16(5, 0);                                // belongs to the other kind
  ExpectColour(ScreenColour(5), {255, 0, 130});
}

TEST_F(GraphicsTest, Palette16TakesEgaColourValues) {
  struct Case {
    int value;
    Rgb shown;
  };
  // The low three bits add 170 to blue, green and red, and the next three add 85 in the same
  // order. So 20 = 16 + 4 gives red 170 with green 85, and 36 = 32 + 4 gives red 170 + 85 = 255.
  const Case cases[] = {
      {0, {0, 0, 0}},         {1, {0, 0, 170}},      {2, {0, 170, 0}},      {4, {170, 0, 0}},
      {8, {0, 0, 85}},        {16, {0, 85, 0}},      {32, {85, 0, 0}},      {20, {170, 85, 0}},
      {36, {255, 0, 0}},      {63, {255, 255, 255}}, {64 + 1, {0, 0, 170}},  // low six bits
      {127, {255, 255, 255}},
  };
  Open16(0);
  WritePixel(1, 1, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    SetPalette16(3, c.value);
    ExpectColour(ScreenColour(3), c.shown);
    // No pixel changes between rounds, so the palette change alone must be enough for a new frame.
    PresentFrame();
    ExpectColour(presenter.LastPalette()[3], c.shown);
  }
  ExpectColour(ScreenColour(2), kStandard[2]);  // the other entries keep theirs
  SetPalette16(16, 0);                          // no such entry
  SetPalette16(-1, 0);
  SetDacColour(2, 63, 63, 63);  // belongs to the other kind
  // Entry 2 is the one the SetDacColour call aimed at; had it worked, this would be white.
  ExpectColour(ScreenColour(2), kStandard[2]);
  EXPECT_EQ(ReadPixel(1, 1), 3);
}

TEST_F(GraphicsTest, PaletteOutsideTheTableReadsBlack) {
  Open256(0);
  // Indexes just past either end must give black rather than read outside the table.
  ExpectColour(ScreenColour(-1), {0, 0, 0});
  ExpectColour(ScreenColour(256), {0, 0, 0});
}

}  // namespace
