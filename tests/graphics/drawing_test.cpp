/*
 * Draws shapes on an open screen and reads the framebuffer back to check which pixels they touch.
 * Small shapes are compared with Picture's text maps, larger ones by their bounds, by pixel counts
 * and by flood filling around their outlines. Draw colour, fill colour and line width stay in
 * force from call to call, and ClearScreen removes the pixels but keeps these settings. Opening a
 * screen brings the defaults back, so a test that relies on the default draw colour, 255 on 256
 * colours, must not have changed it since.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/graphics/graphics_fixture.h"

namespace {

TEST_F(GraphicsTest, WritePixelAndReadPixelMeetAndIgnoreOffScreenPoints) {
  Open256(0);
  WritePixel(0, 0, 1);
  WritePixel(319, 199, 2);
  WritePixel(-1, 0, 3);
  WritePixel(320, 0, 3);  // would land on the next row if it were not clipped
  WritePixel(0, 200, 3);
  WritePixel(0, -1, 3);
  EXPECT_EQ(ReadPixel(0, 0), 1);
  EXPECT_EQ(ReadPixel(319, 199), 2);
  // With rows of 320 pixels, an unclipped (320, 0) would have offset 320, which is the offset of
  // this pixel.
  EXPECT_EQ(ReadPixel(0, 1), 0);
  EXPECT_EQ(ReadPixel(-1, 0), 0);
  EXPECT_EQ(ReadPixel(320, 0), 0);
  EXPECT_EQ(Count(3), 0);
  EXPECT_EQ(CountNonZero(), 2);
}

TEST_F(GraphicsTest, ColoursKeepTheirLowBitsOfTheScreenKind) {
  struct Case {
    bool sixteen;
    int written, stored;
  };
  // The stored value is the written one masked with 15 or 255: 0xAB & 15 = 11, and 300 & 255 = 44.
  // A value of -1 has all bits set and so becomes the highest colour.
  const Case cases[] = {{true, 0x1F, 15},    {true, 0x10, 0},  {true, 0xAB, 11}, {true, -1, 15},
                        {false, 0xAB, 0xAB}, {false, 300, 44}, {false, -1, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.written) + (c.sixteen ? " on 16 colours" : " on 256"));
    if (c.sixteen) {
      Open16(0);
    } else {
      Open256(0);
    }
    // Pixels, lines, fills and text take their colour by different routes, so each one is checked
    // for the mask.
    WritePixel(1, 1, c.written);
    SetDrawColour(c.written);
    SetSolidFill(c.written);
    FillBox(10, 10, 12, 12);
    DrawBox(20, 20, 22, 22);
    DrawText(40, 40, "\xDB");
    EXPECT_EQ(ReadPixel(1, 1), c.stored);
    EXPECT_EQ(DrawColour(), c.stored);
    EXPECT_EQ(ReadPixel(11, 11), c.stored);
    EXPECT_EQ(ReadPixel(20, 20), c.stored);
    EXPECT_EQ(ReadPixel(43, 43), c.stored);
  }
}

TEST_F(GraphicsTest, FillBoxIncludesBothCornersInEitherOrderWithoutOutline) {
  Open256(0);
  SetDrawColour(1);
  SetSolidFill(2);
  // Columns 2 to 5 and rows 3 to 6, both ends included, make 4 x 4 = 16 pixels. The picture adds a
  // margin of one pixel to catch a box that grows too far.
  FillBox(5, 6, 2, 3);
  EXPECT_EQ(Picture(1, 2, 6, 7),
            "......\n"
            ".####.\n"
            ".####.\n"
            ".####.\n"
            ".####.\n"
            "......");
  EXPECT_EQ(Count(2), 16);
  EXPECT_EQ(Count(1), 0);
  FillBox(8, 8, 8, 8);  // one pixel
  EXPECT_EQ(Count(2), 17);
}

TEST_F(GraphicsTest, ShapesAcrossTheEdgesAreClippedNotWrapped) {
  Open256(0);
  SetSolidFill(4);
  // Only columns 0 to 2 and rows 0 to 1 are on the screen.
  FillBox(-5, -5, 2, 1);
  EXPECT_EQ(Count(4), 3 * 2);
  FillBox(317, 10, 400, 10);  // past the right edge: nothing may wrap to the next row
  EXPECT_EQ(ReadPixel(319, 10), 4);
  EXPECT_EQ(ReadPixel(0, 11), 0);
  EXPECT_EQ(Count(4), 6 + 3);
  FillBox(-100000, 150, 100000, 150);
  EXPECT_EQ(Count(4), 6 + 3 + 320);
  ClearScreen();

  // The left and top sides lie off the screen. The right and bottom ones keep coordinates 0 to 10,
  // and both contain (10, 10).
  DrawBox(-10, -10, 10, 10);
  EXPECT_EQ(CountNonZero(), 11 + 11 - 1);  // the two sides on the screen, sharing a corner
  ClearScreen();

  // A circle around the bottom right corner leaves only its top left quarter.
  DrawCircle(319, 199, 30);
  const Bounds b = DrawnBounds();
  EXPECT_EQ(b.left, 289);
  EXPECT_EQ(b.top, 199 - 30 * 8600 / 10000);
  EXPECT_EQ(b.right, 319);
  EXPECT_EQ(b.bottom, 199);
  ClearScreen();

  FillDisc(0, 100, 50, 300);
  // The disc's vertical radius of 300 already runs past the top and bottom edges; the wedge then
  // paints every pixel, in the fill or the draw colour, neither of which is 0.
  FillWedge(160, 100, 0, 360, 5000);  // covers the screen
  EXPECT_EQ(CountNonZero(), 320 * 200);
  ClearScreen();

  // Far away, huge or negative: harmless and invisible.
  DrawCircle(-2000000000, 2000000000, 1000);
  FillWedge(2000000000, -2000000000, 0, 90, 16000);
  FillDisc(100, 100, -5, 5);
  DrawCircle(100, 100, 2000000000);
  FillWedge(100, 100, 0, 90, -1);
  // The lowest int is written as a difference because 2147483648 does not fit an int. All four
  // sides are outside the screen, so an outline leaves nothing visible.
  DrawBox(-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647);
  EXPECT_EQ(CountNonZero(), 0);
}

TEST_F(GraphicsTest, DrawBoxOutlineIsOneOrThreePixelsWideCentredOnTheSides) {
  Open256(0);
  DrawBox(2, 2, 8, 6);
  EXPECT_EQ(Picture(0, 0, 10, 8),
            "...........\n"
            "...........\n"
            "..#######..\n"
            "..#.....#..\n"
            "..#.....#..\n"
            "..#.....#..\n"
            "..#######..\n"
            "...........\n"
            "...........");
  ClearScreen();
  SetLineThickness(3);
  DrawBox(2, 2, 8, 6);
  // Each side covers its own line and one pixel on either side: columns 1 to 3 and 7 to 9, rows 1
  // to 3 and 5 to 7. Only row 4 keeps a gap.
  EXPECT_EQ(Picture(0, 0, 10, 8),
            "...........\n"
            ".#########.\n"
            ".#########.\n"
            ".#########.\n"
            ".###...###.\n"
            ".#########.\n"
            ".#########.\n"
            ".#########.\n"
            "...........");
  SetLineThickness(2);  // not a width the drivers know: the width stays 3
  ClearScreen();
  DrawBox(20, 20, 30, 30);
  // One pixel left of the side at 20, so it is set only while the width is 3.
  EXPECT_EQ(ReadPixel(19, 25), 255);
}

// Pixels reached from (x, y) through colour 0 without crossing any drawn pixel.
long FloodFrom(int x, int y) {
  const int w = ScreenMaxX() + 1, h = ScreenMaxY() + 1;
  const auto pixels = Framebuffer();
  std::vector<std::uint8_t> seen(pixels.size(), 0);
  std::vector<std::pair<int, int>> todo{{x, y}};
  long reached = 0;
  while (!todo.empty()) {
    auto [px, py] = todo.back();
    todo.pop_back();
    // This must come before the offset is computed, since neighbours are pushed without a range
    // check.
    if (px < 0 || py < 0 || px >= w || py >= h) continue;
    const auto at = static_cast<std::size_t>(py) * w + px;
    // A point can be pushed by several neighbours; marking it when it is taken makes it count
    // once.
    if (seen[at] || pixels[at] != 0) continue;
    seen[at] = 1;
    ++reached;
    // Only the four direct neighbours are followed, so an outline whose pixels touch just at their
    // corners still counts as closed.
    todo.insert(todo.end(), {{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}});
  }
  return reached;
}

TEST_F(GraphicsTest, EllipseOutlinesAreClosedAndReachExactlyTheirRadii) {
  Open256(0);  // a disc ignores the aspect
  SetSolidFill(0);
  const std::pair<int, int> radii[] = {{1, 1},  {2, 2},  {10, 1},  {1, 10},   {12, 2},
                                       {50, 3}, {3, 50}, {40, 40}, {150, 60}, {60, 95}};
  for (auto [rx, ry] : radii) {
    SCOPED_TRACE(std::to_string(rx) + " x " + std::to_string(ry));
    ClearScreen();
    FillDisc(160, 100, rx, ry);  // filled with colour 0: only the outline shows
    const Bounds b = DrawnBounds();
    EXPECT_EQ(b.left, 160 - rx);
    EXPECT_EQ(b.right, 160 + rx);
    EXPECT_EQ(b.top, 100 - ry);
    EXPECT_EQ(b.bottom, 100 + ry);
    EXPECT_EQ(ReadPixel(160 - rx, 100), 255);
    EXPECT_EQ(ReadPixel(160, 100 - ry), 255);
    // From outside, no way leads in through the outline.
    const long outside = FloodFrom(0, 0);
    // What is neither outline nor reachable from the corner is enclosed. A gap in the outline
    // would let the first fill in and bring this down to 0.
    const long inside = 320L * 200 - CountNonZero() - outside;
    if (rx >= 2 && ry >= 2) {
      EXPECT_GT(inside, 0);
      // The enclosed pixels must also form a single area around the centre.
      EXPECT_EQ(FloodFrom(160, 100), inside);
    }
  }
}

TEST_F(GraphicsTest, DrawCircleSquashesTheVerticalRadiusByTheAspect) {
  struct Case {
    bool sixteen;
    int mode, radius, vertical;
  };
  // The vertical radius is radius * aspect / 10000, cut off rather than rounded: 33 * 7750 / 10000
  // = 25.575 gives 25, and a radius of 1 at 8600 gives 0.
  const Case cases[] = {{false, 0, 50, 43}, {false, 2, 50, 55}, {false, 3, 50, 50},
                        {true, 1, 50, 22},  {true, 2, 33, 25},  {false, 0, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " radius " + std::to_string(c.radius));
    OpenGraphicsScreen(c.sixteen ? kScreenSvga16 : kScreenSvga256, c.mode);
    DrawCircle(150, 100, c.radius);
    const Bounds b = DrawnBounds();
    EXPECT_EQ(b.top, 100 - c.vertical);
    EXPECT_EQ(b.bottom, 100 + c.vertical);
    EXPECT_EQ(b.left, 150 - c.radius);
    EXPECT_EQ(b.right, 150 + c.radius);
    // At vertical radius 0 the circle collapses to a horizontal line, which runs through the
    // centre.
    EXPECT_EQ(ReadPixel(150, 100), c.vertical == 0 ? DrawColour() : 0);  // an outline only
  }
}

TEST_F(GraphicsTest, ThickCircleIsThreePixelsAcross) {
  Open256(0);
  SetLineThickness(3);
  DrawCircle(160, 100, 40);  // vertical radius 34
  EXPECT_EQ(Picture(160, 64, 160, 68), ".\n#\n#\n#\n.");
  EXPECT_EQ(Picture(117, 100, 123, 100), "..###..");
  // The inside, the outside and the ring must add up to the whole screen. A leak would count
  // pixels twice, and unpainted specks within the ring would be missing from the sum.
  EXPECT_EQ(FloodFrom(160, 100) + FloodFrom(0, 0) + CountNonZero(), 320L * 200);
}

TEST_F(GraphicsTest, FillDiscFillsInFillColourOutlinesInDrawColourWithoutAspect) {
  Open256(0);  // aspect 8600, which a disc ignores
  SetDrawColour(1);
  SetSolidFill(2);
  // If the aspect applied, the vertical radius of 10 would shrink to 8 and the top would be 92.
  FillDisc(100, 100, 30, 10);
  const Bounds b = DrawnBounds();
  EXPECT_EQ(b.top, 90);
  EXPECT_EQ(b.bottom, 110);
  EXPECT_EQ(b.left, 70);
  EXPECT_EQ(b.right, 130);
  EXPECT_EQ(ReadPixel(100, 100), 2);
  // Well inside the ellipse, as (25/30)^2 + (3/10)^2 is about 0.78.
  EXPECT_EQ(ReadPixel(125, 103), 2);
  EXPECT_EQ(ReadPixel(100, 90), 1);
  EXPECT_EQ(ReadPixel(70, 100), 1);
  EXPECT_EQ(ReadPixel(71, 100), 2);
}

TEST_F(GraphicsTest, WedgeFrom80To100DegreesStandsAboveItsTip) {
  Open256(3);  // aspect 10000
  SetDrawColour(1);
  SetSolidFill(2);
  // Angles run counter-clockwise from 3 o'clock, so 90 degrees points up, towards smaller y.
  FillWedge(400, 300, 80, 100, 100);
  const Bounds b = DrawnBounds();
  EXPECT_EQ(b.bottom, 300);  // the tip is the lowest point
  EXPECT_EQ(b.top, 200);     // the arc reaches a full radius up
  // The arc's ends are 100 * cos 80 = 17.4 pixels to either side; the tolerance of 1 allows for
  // rounding.
  EXPECT_NEAR(b.left, 400 - 17, 1);
  EXPECT_NEAR(b.right, 400 + 17, 1);
  EXPECT_NE(ReadPixel(400, 300), 0);
  EXPECT_EQ(ReadPixel(400, 250), 2);  // inside: fill colour
  EXPECT_EQ(ReadPixel(400, 200), 1);  // the arc: draw colour
  // At distance 50 the edge is 50 * cos 80 = 8.7 across and 50 * sin 80 = 49.2 up, which rounds to
  // (409, 251).
  EXPECT_EQ(ReadPixel(409, 251), 1);  // the edge at 80 degrees, half way out
  EXPECT_EQ(ReadPixel(391, 251), 1);  // and at 100 degrees
  EXPECT_EQ(ReadPixel(420, 250), 0);  // outside the 20 degrees
  EXPECT_EQ(ReadPixel(400, 310), 0);
  // Narrow at the tip, wide at the arc.
  EXPECT_EQ(Picture(395, 290, 405, 290), "...#####...");
  // One row above the tip the edges are only 0.18 pixels from the middle, so both fall on the same
  // pixel; ten rows up they are 1.8 away, which gives five pixels.
  EXPECT_EQ(Picture(395, 299, 405, 299), ".....#.....");
}

TEST_F(GraphicsTest, WedgeAppliesTheAspectAndWrapsAnglesPastZero) {
  Open256(0);  // aspect 8600
  FillWedge(160, 100, 80, 100, 50);
  EXPECT_EQ(DrawnBounds().top, 100 - 43);
  ClearScreen();

  // A start angle above the end angle sweeps through 0 instead of being swapped. The half height
  // is 43 * sin 10 = 7.5.
  FillWedge(160, 100, 350, 10, 50);  // 20 degrees around 3 o'clock
  const Bounds b = DrawnBounds();
  EXPECT_EQ(b.left, 160);
  EXPECT_EQ(b.right, 210);
  EXPECT_NEAR(b.top, 100 - 7, 1);
  EXPECT_NEAR(b.bottom, 100 + 7, 1);
  ClearScreen();

  // The straight edges run exactly left and down, so the bounds need no tolerance: 40 across, and
  // 40 * 8600 / 10000 = 34 down.
  FillWedge(160, 100, 180, 270, 40);  // the lower left quarter
  const Bounds q = DrawnBounds();
  EXPECT_EQ(q.left, 120);
  EXPECT_EQ(q.right, 160);
  EXPECT_EQ(q.top, 100);
  EXPECT_EQ(q.bottom, 100 + 34);
}

}  // namespace
