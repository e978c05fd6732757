// --smooth's blur: flat ground and flat tops kept, a step made a tent-shaped ramp as wide as two
// box means reach (4 N + 1), the same each way, nothing lost at the picture's edges; and a
// model's smoothed depths the blur of its sharp ones.
#include "generators/model_blur.h"

#include <gtest/gtest.h>

#include <vector>

#include "generators/model.h"
#include "tests/support/model_shapes.h"

namespace {

TEST(BlurDepths, AStepBecomesARampAsWideAsTwoBoxMeansReach) {
  constexpr int kWidth = 40, kHeight = 3;
  for (const int radius : {1, 2, 5}) {
    SCOPED_TRACE(radius);
    std::vector<std::uint16_t> depths(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) depths[y * kWidth + x] = x >= 20 ? 60000 : 0;
    }
    BlurDepths(depths, kWidth, kHeight, radius);
    for (int y = 0; y < kHeight; ++y) {
      const std::uint16_t* row = &depths[y * kWidth];
      // Untouched beyond the ramp, the edges of the picture included (repeated, not darkened).
      EXPECT_EQ(row[0], 0);
      EXPECT_EQ(row[20 - 2 * radius - 1], 0);
      EXPECT_EQ(row[20 + 2 * radius], 60000);
      EXPECT_EQ(row[kWidth - 1], 60000);
      // Rising all the way across, half way at the step, the same each way about it.
      for (int x = 20 - 2 * radius; x < 20 + 2 * radius; ++x) EXPECT_LT(row[x], row[x + 1]);
      for (int d = 0; d < 2 * radius; ++d) {
        EXPECT_NEAR(row[20 + d] + row[19 - d], 60000, 1);
      }
    }
  }
}

TEST(BlurDepths, ASmoothedModelIsItsSharpDepthsBlurred) {
  const Mesh ball = UvSphere({0, 0, 0}, 1, 24, 48);
  ModelView view;
  view.width = 160;
  view.height = 120;
  std::vector<std::uint16_t> sharp = ModelDepths(ball, view);
  view.smooth = 3;
  const std::vector<std::uint16_t> smoothed = ModelDepths(ball, view);
  BlurDepths(sharp, 160, 120, 3);
  EXPECT_EQ(smoothed, sharp);
}

}  // namespace
