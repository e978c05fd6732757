#include "generators/shapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "display/graphics.h"
#include "shell/console.h"
#include "shell/random.h"
#include "tests/generators/generator_fixture.h"

namespace {

struct Bounds {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

std::ostream& operator<<(std::ostream& out, const Bounds& b) {
  return out << "x " << b.left << ".." << b.right << ", y " << b.top << ".." << b.bottom;
}

// The smallest rectangle that holds every pixel of a nonzero depth.
Bounds DepthBounds() {
  Bounds b;
  for (int y = 0; y <= ScreenMaxY(); ++y) {
    for (int x = 0; x <= ScreenMaxX(); ++x) {
      if (ReadPixel(x, y) == 0) continue;
      b.left = std::min(b.left, x);
      b.right = std::max(b.right, x);
      b.top = std::min(b.top, y);
      b.bottom = std::max(b.bottom, y);
    }
  }
  return b;
}

int DeepestPixel() {
  const auto pixels = Framebuffer();
  return *std::max_element(pixels.begin(), pixels.end());
}

int Cx() {
  return ScreenMaxX() / 2;
}
int Cy() {
  return ScreenMaxY() / 2;
}

// The 256-colour modes the shapes are tried in, with the aspect of their circles.
struct ModeCase {
  int mode;
  int width, height;
  int aspect;
};
constexpr ModeCase k640x480{2, 640, 480, 11100};
constexpr ModeCase k320x200{0, 320, 200, 8600};

class ShapeTest : public GeneratorTest {
 protected:
  void Open(const ModeCase& m) {
    GeneratorTest::Open(kScreenSvga256, m.mode);
    ASSERT_EQ(ScreenMaxX(), m.width - 1);
    ASSERT_EQ(ScreenMaxY(), m.height - 1);
  }
  // Picks the shape (and types what it asks for) and draws it.
  void Draw(std::string_view keys) {
    console.Type(keys);
    DrawDepthShape();
    EXPECT_EQ(console.KeysLeft(), 0u) << keys;
  }
};

TEST_F(ShapeTest, MenuShowsItsEightLinesAtScaleTwoInColour100) {
  Open(k640x480);
  std::vector<std::uint8_t> menu;
  console.OnWait([&] {
    if (menu.empty()) menu = Frame();
  });
  Draw("x");

  ClearScreen();
  SetTextScale(2);
  SetDrawColour(100);
  SetTextAlign(HorizontalAlign::Left, VerticalAlign::Top);
  const char* lines[] = {"Options", "(D)oughnut", "(S)phere",  "(P)yramid",
                         "(W)aves", "(C)olumns",  "(M)essage", "(T)est Pattern"};
  for (int k = 0; k < 8; ++k) DrawText(0, 18 * k, lines[k]);
  EXPECT_EQ(menu, Frame());
}

TEST_F(ShapeTest, KeysThatNameNoShapeLeaveTheClearedScreen) {
  Open(k640x480);
  for (const char* keys : {"x", "\r", "1", "\x1b", " "}) {
    Draw(keys);
    EXPECT_EQ(DepthBounds(), Bounds{}) << "key " << int(keys[0]);
  }
  // An arrow key: both of its codes are taken, and it selects nothing.
  console.TypeKey(0);
  console.TypeKey('P');
  DrawDepthShape();
  EXPECT_EQ(console.KeysLeft(), 0u);
  EXPECT_EQ(DepthBounds(), Bounds{});
}

TEST_F(ShapeTest, LowerCaseKeysDrawTheSameShapes) {
  Open(k320x200);
  for (const char* keys : {"d", "s", "p", "w", "c", "t", "mHi\r"}) {
    std::string upper = keys;
    upper[0] = static_cast<char>(std::toupper(upper[0]));
    SeedRandom(5);
    Draw(upper);
    const std::vector<std::uint8_t> expected = Frame();
    EXPECT_NE(DepthBounds(), Bounds{}) << upper;
    SeedRandom(5);
    Draw(keys);
    EXPECT_EQ(Frame(), expected) << keys;
  }
}

TEST_F(ShapeTest, DoughnutRunsFromThreeATo_APeakingOnTwoA) {
  struct Case {
    ModeCase mode;
    int a;
    int peak;
  };
  for (const Case& c : {Case{k640x480, 68, 23}, Case{k320x200, 28, 9}}) {
    SCOPED_TRACE(c.mode.width);
    Open(c.mode);
    Draw("D");
    EXPECT_EQ(DeepestPixel(), c.peak);
    EXPECT_EQ(ReadPixel(Cx() + 2 * c.a, Cy()), c.peak);
    EXPECT_EQ(ReadPixel(Cx() - 2 * c.a, Cy()), c.peak);
    // The hole: inside the last circle, of radius a and depth 0, nothing is raised.
    EXPECT_EQ(ReadPixel(Cx(), Cy()), 0);
    EXPECT_EQ(ReadPixel(Cx() + c.a - 2, Cy()), 0);
    EXPECT_EQ(ReadPixel(Cx() - c.a + 2, Cy()), 0);
    // The outer rim: radius 3a, 3 pixels wide; vertically the mode's aspect.
    const int across = 3 * c.a + 1;
    const int down = 3 * c.a * c.mode.aspect / 10000 + 1;
    EXPECT_EQ(DepthBounds(), (Bounds{Cx() - across, Cy() - down, Cx() + across, Cy() + down}));
  }
}

TEST_F(ShapeTest, SphereRisesFromDepth10AtItsRimToItsTopInTheMiddle) {
  struct Case {
    ModeCase mode;
    int radius;  // round(0.45 H)
    int top;     // round(0.045 H + 10)
  };
  for (const Case& c : {Case{k640x480, 216, 32}, Case{k320x200, 90, 19}}) {
    SCOPED_TRACE(c.mode.width);
    Open(c.mode);
    Draw("S");
    EXPECT_EQ(DeepestPixel(), c.top);
    EXPECT_EQ(ReadPixel(Cx(), Cy()), c.top);
    EXPECT_EQ(ReadPixel(Cx() + c.radius + 1, Cy()), 10);
    EXPECT_EQ(ReadPixel(Cx() - c.radius - 1, Cy()), 10);
    int shallowest = 255;
    for (std::uint8_t depth : Framebuffer()) {
      if (depth != 0) shallowest = std::min<int>(shallowest, depth);
    }
    EXPECT_EQ(shallowest, 10);
    const int across = c.radius + 1;
    const int down = c.radius * c.mode.aspect / 10000 + 1;
    EXPECT_EQ(DepthBounds(), (Bounds{Cx() - across, std::max(0, Cy() - down), Cx() + across,
                                     std::min(ScreenMaxY(), Cy() + down)}));
  }
}

TEST_F(ShapeTest, PyramidIsASolidSquareRisingTo30InTheCentre) {
  for (const ModeCase& mode : {k640x480, k320x200}) {
    SCOPED_TRACE(mode.width);
    Open(mode);
    Draw("P");
    const int h = ScreenMaxY() / 2;
    EXPECT_EQ(ReadPixel(Cx(), Cy()), 30);
    EXPECT_EQ(DeepestPixel(), 30);
    // Square in pixels whatever the aspect: the outermost square of depth 0 leaves the square of
    // half-side h raised.
    EXPECT_EQ(DepthBounds(), (Bounds{Cx() - h, Cy() - h, Cx() + h, Cy() + h}));
    int previous = 30;
    for (int d = 0; d <= h; ++d) {
      const int depth = ReadPixel(Cx() + d, Cy());
      ASSERT_GT(depth, 0) << "a gap in the pyramid at " << d;
      ASSERT_LE(depth, previous) << d;
      EXPECT_EQ(ReadPixel(Cx() - d, Cy()), depth) << d;
      EXPECT_EQ(ReadPixel(Cx(), Cy() + d), depth) << d;
      EXPECT_EQ(ReadPixel(Cx() + d, Cy() - d), depth) << d;
      previous = depth;
    }
    EXPECT_EQ(previous, 1);
  }
}

TEST_F(ShapeTest, WavesCoverTheScreenFromRowZeroAndColumnZero) {
  for (const ModeCase& mode : {k640x480, k320x200}) {
    SCOPED_TRACE(mode.width);
    Open(mode);
    Draw("W");
    for (int x = 0; x <= ScreenMaxX(); ++x) ASSERT_EQ(ReadPixel(x, 0), 0) << x;
    for (int y = 0; y <= ScreenMaxY(); ++y) {
      const double s = std::sin(y / 64.0);
      ASSERT_EQ(ReadPixel(0, y), static_cast<int>(std::nearbyint(16 * s * s))) << y;
    }
    // cos(201/64) is nearly -1 and sin(101/64) nearly 1: the highest bump; cos(100/64) is
    // nearly 0: a trough across the whole column.
    EXPECT_EQ(ReadPixel(0, 101), 16);
    EXPECT_EQ(ReadPixel(201, 101), 16);
    EXPECT_EQ(ReadPixel(100, 101), 0);
    EXPECT_EQ(ReadPixel(0, 50), 8);  // 16 sin^2(50/64) = 7.93
    EXPECT_EQ(DeepestPixel(), 16);
  }
}

TEST_F(ShapeTest, ColumnsDrawRadiusThenXThenYAndLaterDiscsCoverEarlierOnes) {
  struct Disc {
    int r, x, y, depth;
  };
  for (const ModeCase& mode : {k640x480, k320x200}) {
    SCOPED_TRACE(mode.width);
    Open(mode);
    const int w = ScreenMaxX(), h = ScreenMaxY();
    SeedRandom(99);
    std::vector<Disc> discs;
    for (int i = 1; i <= 90; ++i) {
      Disc d{};
      d.r = Random(50);
      d.x = Random(w);
      d.y = Random(h);
      d.depth = static_cast<int>(std::nearbyint(i / 3.0));
      discs.push_back(d);
    }
    const int nextDraw = Random(1 << 30);
    SeedRandom(99);
    Draw("C");
    EXPECT_EQ(Random(1 << 30), nextDraw) << "three draws per disc, no more";
    EXPECT_EQ(DeepestPixel(), 30);

    // At every disc's centre the last disc that surely holds the point gives its depth, unless
    // a later disc's rim passes close to it.
    int checked = 0;
    for (const Disc& at : discs) {
      int expected = 0;
      bool sure = true;
      for (const Disc& d : discs) {
        const double distance = std::hypot(at.x - d.x, at.y - d.y);
        if (distance <= d.r - 2) {
          expected = d.depth;
          sure = true;
        } else if (distance <= d.r + 2) {
          sure = false;
        }
      }
      if (!sure) continue;
      ++checked;
      EXPECT_EQ(ReadPixel(at.x, at.y), expected) << "disc at " << at.x << "," << at.y;
    }
    EXPECT_GT(checked, 45);
  }
}

TEST_F(ShapeTest, MessageAsksForALineAndDrawsItAtDepth10AtScaleWDiv64) {
  Open(k640x480);
  // The first key wait is the shape menu's, the second the line input's first key.
  int waits = 0;
  std::vector<std::uint8_t> prompt;
  console.OnWait([&] {
    if (++waits == 2) prompt = Frame();
  });
  Draw("MABCDEFGHIJKL\r");
  const std::vector<std::uint8_t> message = Frame();

  ClearScreen();
  SetTextScale(2);
  SetDrawColour(100);
  SetTextAlign(HorizontalAlign::Centre, VerticalAlign::Centre);
  DrawText(Cx(), Cy(), "Write a short Message");
  EXPECT_EQ(prompt, Frame()) << "the prompt, over the cleared menu";

  // Glyphs of 72 pixels: the line is 864 wide, so its first two and last two characters would
  // cross the edges of a 640-pixel screen; the 3rd starts at 319 - 432 + 144 = 31.
  ClearScreen();
  SetTextScale(9);
  SetDrawColour(10);
  SetTextAlign(HorizontalAlign::Left, VerticalAlign::Top);
  DrawText(31, Cy() - 36, "CDEFGHIJ");
  EXPECT_EQ(message, Frame());
}

TEST_F(ShapeTest, AnEmptyMessageLineDrawsVorlax) {
  Open(k320x200);
  Draw("M\r");
  const std::vector<std::uint8_t> message = Frame();
  ClearScreen();
  SetTextScale(4);  // 319 div 64
  SetDrawColour(10);
  SetTextAlign(HorizontalAlign::Centre, VerticalAlign::Centre);
  DrawText(Cx(), Cy(), "VORLAX");
  EXPECT_EQ(message, Frame());
  EXPECT_NE(DepthBounds(), Bounds{});
}

TEST_F(ShapeTest, TestPatternHoldsAllColoursInBoxesWithTheBottomRowsLeftZero) {
  struct Case {
    int mode;
    int boxWidth, boxHeight;
  };
  for (const Case& c : {Case{2, 40, 30}, Case{3, 50, 37}, Case{0, 20, 12}}) {
    SCOPED_TRACE(c.mode);
    GeneratorTest::Open(kScreenSvga256, c.mode);
    Draw("T");
    const int w = c.boxWidth, g = c.boxHeight;
    for (int a = 0; a < 16; ++a) {
      for (int b = 0; b < 16; ++b) {
        const int colour = 16 * b + a;
        EXPECT_EQ(ReadPixel(a * w + w / 2, b * g + g / 2), colour);
        EXPECT_EQ(ReadPixel(a * w, b * g), colour) << "the top left corner is the box's own";
        // The shared lines belong to the box drawn later.
        if (a < 15) {
          EXPECT_EQ(ReadPixel((a + 1) * w, b * g + g / 2), colour + 1);
        }
        if (b < 15) {
          EXPECT_EQ(ReadPixel(a * w + w / 2, (b + 1) * g), colour + 16);
        }
      }
    }
    for (int y = 0; y <= std::min(16 * g, ScreenMaxY()); ++y) {
      ASSERT_EQ(ReadPixel(ScreenMaxX(), y), 16 * std::min(y / g, 15) + 15) << "right edge " << y;
    }
    // 600 and 200 lines are no multiples of 16: the last 7 rows stay 0.
    for (int y = 16 * g + 1; y <= ScreenMaxY(); ++y) {
      for (int x = 0; x <= ScreenMaxX(); ++x) ASSERT_EQ(ReadPixel(x, y), 0) << x << "," << y;
    }
    EXPECT_EQ(ScreenMaxY() - 16 * g, c.mode == 2 ? -1 : 7);
  }
}

TEST_F(ShapeTest, NothingIsAskedOrDrawnWithoutAScreen) {
  console.Type("D");
  DrawDepthShape();
  EXPECT_EQ(console.KeysLeft(), 1u);
  EXPECT_FALSE(GraphicsScreenOpen());
}

}  // namespace
