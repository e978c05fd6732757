#include <gtest/gtest.h>

#include <chrono>

#include "tests/graphics/graphics_fixture.h"

namespace {

using namespace std::chrono_literals;

// A clock that moves only when the test says so.
std::chrono::steady_clock::time_point fakeNow{};
std::chrono::steady_clock::time_point FakeClock() {
  return fakeNow;
}

class PresentingTest : public GraphicsTest {
 protected:
  PresentingTest() {
    fakeNow = std::chrono::steady_clock::time_point{} + 1h;
    SetGraphicsClock(FakeClock);
  }
  // Every pixel of the screen once, in colour c.
  static void WriteWholeScreen(int c) {
    for (int y = 0; y <= ScreenMaxY(); ++y) {
      for (int x = 0; x <= ScreenMaxX(); ++x) WritePixel(x, y, c);
    }
  }
};

// The black of the opening is shown with the first drawing a frame's time later, or when the
// program waits; the presenter is open at once.
TEST_F(PresentingTest, OpeningShowsTheEmptyScreenAFrameLaterOrWhenTheProgramWaits) {
  Open256(0);
  EXPECT_TRUE(presenter.IsOpen());
  EXPECT_EQ(presenter.Frames(), 0);
  PresentFrame();
  EXPECT_EQ(presenter.Frames(), 1);
  EXPECT_EQ(presenter.LastFrame().size(), 320u * 200);
  EXPECT_EQ(presenter.LastFrame()[0], 0);

  Open256(0);
  FillBox(0, 0, 1, 1);  // too soon
  EXPECT_EQ(presenter.Frames(), 1);
  fakeNow += 17ms;
  FillBox(2, 0, 3, 1);
  EXPECT_EQ(presenter.Frames(), 2);
}

TEST_F(PresentingTest, PixelWritesAreShownAtMostOncePerFrameTime) {
  Open256(6);
  for (int i = 0; i < 5; ++i) WriteWholeScreen(i);  // 6.5 million writes in no time
  EXPECT_EQ(presenter.Frames(), 0);

  // A second of drawing, a millisecond at a time: about 60 frames, not one per write.
  for (int ms = 0; ms < 1000; ++ms) {
    fakeNow += 1ms;
    for (int i = 0; i < 5000; ++i) WritePixel(i % 1280, ms % 1024, 7);
  }
  EXPECT_GE(presenter.Frames(), 50);
  EXPECT_LE(presenter.Frames(), 63);
}

TEST_F(PresentingTest, DrawingOperationsPresentWhenAFrameIsDue) {
  Open256(0);
  FillBox(0, 0, 10, 10);
  EXPECT_EQ(presenter.Frames(), 0);  // too soon
  fakeNow += 17ms;
  DrawText(20, 20, "A");
  EXPECT_EQ(presenter.Frames(), 1);
  EXPECT_EQ(presenter.LastFrame()[5 * 320 + 5], 255);
  fakeNow += 17ms;
  SetDacColour(1, 63, 0, 0);  // a palette change is a change of the picture too
  EXPECT_EQ(presenter.Frames(), 2);
  EXPECT_EQ(presenter.LastPalette()[1].red, 255);
}

TEST_F(PresentingTest, PresentFrameShowsPendingDrawingAtOnce) {
  Open256(0);
  WritePixel(1, 2, 9);
  PresentFrame();
  EXPECT_EQ(presenter.Frames(), 1);
  EXPECT_EQ(presenter.LastFrame()[2 * 320 + 1], 9);
  PresentFrame();  // nothing new to show
  EXPECT_EQ(presenter.Frames(), 1);
}

TEST_F(PresentingTest, ClosingShowsAFinalFrameThenClosesThePresenter) {
  Open256(0);
  WritePixel(4, 4, 8);
  CloseGraphicsScreen();
  EXPECT_EQ(presenter.Frames(), 1);
  EXPECT_EQ(presenter.LastFrame()[4 * 320 + 4], 8);
  EXPECT_FALSE(presenter.IsOpen());

  // Nothing drawn since the last frame: nothing handed over again.
  Open256(0);
  PresentFrame();
  CloseGraphicsScreen();
  EXPECT_EQ(presenter.Frames(), 2);
  EXPECT_FALSE(presenter.IsOpen());
}

// Frame waits go to the presenter; without one, there is no wait.
class PacedPresenter : public HeadlessPresenter {
 public:
  void WaitFrame() override { ++waits; }
  int waits = 0;
};

TEST_F(PresentingTest, FrameWaitsGoThroughThePresenter) {
  PacedPresenter window;
  InstallPresenter(&window);
  WaitForFrame();
  EXPECT_EQ(window.waits, 1);

  InstallPresenter(nullptr);
  WaitForFrame();
  Open256(0);  // draws with nowhere to show it
  WritePixel(0, 0, 1);
  PresentFrame();
  CloseGraphicsScreen();
  EXPECT_EQ(window.waits, 1);
  EXPECT_EQ(window.Frames(), 0);
}

TEST_F(PresentingTest, PresenterInstalledWhileAScreenIsOpenIsOpenedAndShown) {
  Open256(0);
  WritePixel(2, 2, 6);
  HeadlessPresenter other;
  InstallPresenter(&other);
  EXPECT_TRUE(other.IsOpen());
  EXPECT_EQ(other.Width(), 320);
  EXPECT_EQ(other.Frames(), 1);
  EXPECT_EQ(other.LastFrame()[2 * 320 + 2], 6);
  CloseGraphicsScreen();
  InstallPresenter(&presenter);
}

}  // namespace
