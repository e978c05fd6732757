// Triangles reaching far beyond the picture, cut to the guard band before they are drawn: a
// sheet scaled up until its corners lie ten million picture widths away still covers every
// pixel and keeps its slope; one whose corners lie 1e20 or 1e35 pixels away (beyond what a double's
// 53 bits place within a pixel's depth) still covers every pixel.
#include <gtest/gtest.h>

#include <vector>

#include "generators/model.h"
#include "tests/support/model_shapes.h"

namespace {

TEST(ModelClipping, AFarReachingSheetCoversThePictureAndKeepsItsSlope) {
  // Two triangles 2 units across (or 2e20), tilted about y, so that the depth rises to the
  // right.
  struct Case {
    double size, scale;
  };
  for (const Case c : {Case{1, 1e3}, Case{1, 1e6}, Case{1, 1e9}, Case{1e20, 1}, Case{1e35, 1}}) {
    SCOPED_TRACE(c.scale);
    const Mesh sheet = Transformed(FlatGrid({-c.size, -c.size, 0}, 1, 1, 2 * c.size), {0, -30, 0});
    ModelView view;
    view.width = 64;
    view.height = 48;
    view.scale = c.scale;
    const std::vector<std::uint16_t> depths = ModelDepths(sheet, view);
    for (int y = 0; y < view.height; ++y) {
      for (int x = 0; x < view.width; ++x) {
        const std::uint16_t depth = depths[static_cast<std::size_t>(y * view.width + x)];
        ASSERT_GT(depth, 0) << x << ", " << y;
        if (c.size > 1) continue;
        if (x > 0) {
          EXPECT_GT(depth, depths[static_cast<std::size_t>(y * view.width + x - 1)]);
        }
      }
      if (c.size > 1) continue;
      // The farthest seen at the left, the nearest at the right, the same in every row.
      EXPECT_EQ(depths[static_cast<std::size_t>(y * view.width)], 1);
      EXPECT_EQ(depths[static_cast<std::size_t>(y * view.width + view.width - 1)], 65535);
    }
  }
}

}  // namespace
