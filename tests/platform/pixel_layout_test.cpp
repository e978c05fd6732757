// The whole-pixel layout of a picture on a window or a terminal's pixels.
#include "platform/pixel_layout.h"

#include <gtest/gtest.h>

namespace {

TEST(PixelLayout, LargestWholeScaleCentredAndNeverShrunk) {
  const struct {
    int width, height, areaWidth, areaHeight;
    int scale, left, top;
  } cases[] = {
      {320, 200, 320, 200, 1, 0, 0},       // exactly the area
      {320, 200, 640, 480, 2, 0, 40},      // black above and below
      {320, 200, 1920, 1080, 5, 160, 40},  // the tighter side decides
      {200, 320, 1080, 1920, 5, 40, 160},
      {100, 100, 301, 303, 3, 0, 1},     // an odd pixel left over goes to the right and bottom
      {100, 100, 199, 500, 1, 49, 200},  // a scale of 2 fits one side only
      {640, 480, 320, 200, 1, 0, 0},     // larger than the area: cut, starting at its corner
      {640, 100, 320, 400, 1, 0, 150},   // wider only: still centred the other way
  };
  for (const auto& c : cases) {
    const PixelLayout layout = CentreInWholePixels(c.width, c.height, c.areaWidth, c.areaHeight);
    const auto where = testing::Message() << c.width << "x" << c.height << " on " << c.areaWidth
                                          << "x" << c.areaHeight;
    EXPECT_EQ(layout.scale, c.scale) << where;
    EXPECT_EQ(WholeScale(c.width, c.height, c.areaWidth, c.areaHeight), c.scale) << where;
    EXPECT_EQ(layout.left, c.left) << where;
    EXPECT_EQ(layout.top, c.top) << where;
  }
}

}  // namespace
