/*
 * Opens, closes and reopens the one graphics screen that all the free drawing functions share, and
 * checks what it reports at each stage. A screen is chosen by driver and mode number. The
 * functions' answers are then compared with what the presenter saw, since the presenter counts
 * openings and knows the size of its window. Colour, fill, line width, text and palette settings
 * belong to the open screen: opening resets them, and without a screen their setters have no
 * effect.
 */
#include <gtest/gtest.h>

#include "tests/graphics/graphics_fixture.h"

namespace {

// The aspect is the vertical radius of a circle in ten-thousandths of its horizontal one: at 8600,
// a circle of radius 50 reaches 43 pixels up and down.
struct ModeCase {
  bool sixteen;
  int mode, width, height, aspect;
};

TEST_F(GraphicsTest, EveryModeOfBothDriversOpensAtItsSize) {
  // A mode number means something only together with its driver: mode 1 is 640 x 400 on the
  // 256-colour driver but 640 x 200 on the 16-colour one.
  const ModeCase cases[] = {
      {false, 0, 320, 200, 8600},    {false, 1, 640, 400, 9500},   {false, 2, 640, 480, 11100},
      {false, 3, 800, 600, 10000},   {false, 4, 1024, 768, 10000}, {false, 5, 640, 350, 9500},
      {false, 6, 1280, 1024, 10000}, {true, 0, 320, 200, 8600},    {true, 1, 640, 200, 4500},
      {true, 2, 640, 350, 7750},     {true, 3, 640, 480, 10000},   {true, 4, 800, 600, 10000},
      {true, 5, 1024, 768, 10000},   {true, 6, 1280, 1024, 10000},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(std::string(c.sixteen ? kScreenSvga16 : kScreenSvga256) + " mode " +
                 std::to_string(c.mode));
    const VideoModeInfo& info = ModeInfo(c.sixteen, c.mode);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    EXPECT_EQ(info.aspect, c.aspect);

    OpenGraphicsScreen(c.sixteen ? kScreenSvga16 : kScreenSvga256, c.mode);
    ASSERT_TRUE(GraphicsScreenOpen());
    EXPECT_EQ(SixteenColourScreen(), c.sixteen);
    EXPECT_EQ(ScreenMaxX(), c.width - 1);
    EXPECT_EQ(ScreenMaxY(), c.height - 1);
    // The framebuffer has one element per pixel for both drivers, so 16-colour pixels are not
    // packed: 320 x 200 gives 64000 elements either way.
    EXPECT_EQ(Framebuffer().size(), static_cast<std::size_t>(c.width) * c.height);
    EXPECT_TRUE(presenter.IsOpen());
    EXPECT_EQ(presenter.Width(), c.width);
    EXPECT_EQ(presenter.Height(), c.height);
    CloseGraphicsScreen();
    EXPECT_FALSE(presenter.IsOpen());
  }
}

TEST_F(GraphicsTest, ModesOutsideTheTableOpenNothing) {
  for (int mode : {-1, 7, 1000}) {
    // An unknown mode gives an entry of width 0 instead of an error, so callers can test the
    // width.
    EXPECT_EQ(ModeInfo(false, mode).width, 0);
    OpenGraphicsScreen(kScreenSvga256, mode);
    EXPECT_FALSE(GraphicsScreenOpen());
  }
  // The bad mode is turned down before the presenter is asked for a window.
  EXPECT_EQ(presenter.Opens(), 0);
}

// Whatever the screen before was left with, a new screen starts the same way.
TEST_F(GraphicsTest, OpeningStartsFromTheSameStateEveryTime) {
  for (bool sixteen : {false, true}) {
    SCOPED_TRACE(sixteen ? kScreenSvga16 : kScreenSvga256);
    // The earlier screen has 256 colours in both rounds, so the second round also crosses from one
    // driver to the other.
    Open256(0);
    SetDrawColour(3);
    SetSolidFill(4);
    SetLineThickness(3);
    SetTextScale(5);
    SetTextAlign(HorizontalAlign::Centre, VerticalAlign::Centre);
    SetDacColour(1, 1, 2, 3);
    FillBox(0, 0, 319, 199);
    CloseGraphicsScreen();

    if (sixteen) {
      Open16(0);
    } else {
      Open256(0);
    }
    const int highest = sixteen ? 15 : 255;
    EXPECT_EQ(CountNonZero(), 0);
    EXPECT_EQ(DrawColour(), highest);
    EXPECT_EQ(ScreenColour(1).blue, 170);  // the default palette again
    EXPECT_EQ(TextLineHeight("x"), 8);

    FillBox(10, 10, 11, 11);  // solid fill in the highest colour
    EXPECT_EQ(ReadPixel(10, 10), highest);
    ClearScreen();
    // A line width of 3 left over from before would also colour (19, 19) and (21, 21), because
    // thick sides spread one pixel to each side.
    DrawBox(20, 20, 30, 30);  // one pixel wide
    EXPECT_EQ(ReadPixel(20, 20), highest);
    EXPECT_EQ(ReadPixel(19, 19), 0);
    EXPECT_EQ(ReadPixel(21, 21), 0);
    ClearScreen();
    DrawText(0, 0, "\xDB");  // left and top: the glyph hangs right and down from the point
    EXPECT_EQ(Picture(0, 0, 8, 8),
              "########.\n########.\n########.\n########.\n########.\n"
              "########.\n########.\n########.\n.........");
    CloseGraphicsScreen();
  }
}

TEST_F(GraphicsTest, CallsWhileNoScreenIsOpenDoNothingAndReadZero) {
  // Before any screen, and again after one was closed.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "never opened" : "after closing");
    SetDrawColour(7);
    SetSolidFill(7);
    SetLineThickness(3);
    SetTextScale(4);
    SetTextAlign(HorizontalAlign::Centre, VerticalAlign::Centre);
    ClearScreen();
    WritePixel(0, 0, 9);
    DrawBox(0, 0, 10, 10);
    FillBox(0, 0, 10, 10);
    DrawCircle(5, 5, 4);
    FillDisc(5, 5, 4, 4);
    FillWedge(5, 5, 0, 90, 4);
    DrawText(0, 0, "text");
    SetDacColour(1, 63, 63, 63);
    SetPalette16(1, 63);
    PresentFrame();
    WaitForFrame();

    EXPECT_FALSE(GraphicsScreenOpen());
    EXPECT_FALSE(SixteenColourScreen());
    EXPECT_EQ(ReadPixel(0, 0), 0);
    // The largest coordinate is 0 here, not -1, so it can't tell a missing screen from a real one;
    // GraphicsScreenOpen can.
    EXPECT_EQ(ScreenMaxX(), 0);
    EXPECT_EQ(ScreenMaxY(), 0);
    EXPECT_EQ(DrawColour(), 0);
    EXPECT_EQ(TextLineHeight("text"), 0);
    EXPECT_EQ(ScreenColour(1).red, 0);
    EXPECT_TRUE(Framebuffer().empty());
    CloseGraphicsScreen();  // closing twice is harmless

    // Gives the second round a screen that has been closed, and accounts for one opening per
    // round.
    Open256(0);
    CloseGraphicsScreen();
  }
  EXPECT_EQ(presenter.Opens(), 2);
  EXPECT_EQ(presenter.LastFrame()[0], 0);  // nothing drawn reached the screen
}

TEST_F(GraphicsTest, OpeningAgainReplacesTheOpenScreen) {
  Open256(6);
  WritePixel(5, 5, 9);
  // There is no close in between: opening drops the 1280 x 1024 screen with its pixels and
  // settings.
  Open16(0);
  EXPECT_EQ(ScreenMaxX(), 319);
  EXPECT_EQ(ReadPixel(5, 5), 0);
  EXPECT_EQ(presenter.Opens(), 2);
  EXPECT_EQ(presenter.Width(), 320);
}

TEST_F(GraphicsTest, AdapterIsVgaUnlessATestSaysOtherwiseAndResetRestoresIt) {
  EXPECT_EQ(DetectAdapter(), 9);
  SetDetectedAdapter(3);
  EXPECT_EQ(DetectAdapter(), 3);
  Open256(0);
  // The reset drops both the adapter override and the screen, but leaves the presenter and its
  // count of openings alone.
  ResetGraphicsDevice();
  EXPECT_EQ(DetectAdapter(), 9);
  EXPECT_FALSE(GraphicsScreenOpen());
  EXPECT_FALSE(presenter.IsOpen());  // the window went with the screen
  Open256(1);                        // and the presenter is still the one installed
  EXPECT_EQ(presenter.Opens(), 2);
  EXPECT_EQ(presenter.Width(), 640);
}

}  // namespace
