// The z-buffer's depth pictures against depths worked out by hand: a sphere's, boxes' faces,
// a sheet's outline, a frame's hole. A pixel is sampled at its centre (x + 0.5, y + 0.5).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "generators/model.h"
#include "tests/support/model_shapes.h"

namespace {

constexpr int kSize = 200;  // the pictures' width and height
constexpr int kTop = 255;
// A fitted model keeps this share of each side of the picture free around its outline.
constexpr double kFitMargin = 0.05;

ModelView View(std::optional<double> scale = std::nullopt) {
  ModelView view;
  view.width = kSize;
  view.height = kSize;
  view.scale = scale;
  return view;
}

struct Picture {
  std::vector<std::uint16_t> depths;
  int width = kSize;
  int At(int x, int y) const { return depths.at(static_cast<std::size_t>(y * width + x)); }
};

Picture Draw(const Mesh& mesh, const ModelView& view) {
  return {ModelDepths(mesh, view, std::nullopt, kTop), view.width};
}

// The model point (x right, y up, from the model's centre) that pixel x, y samples, seen from
// the front from afar at `scale` pixels a unit.
std::array<double, 2> Sampled(int x, int y, double scale) {
  return {(x + 0.5 - kSize / 2.0) / scale, (kSize / 2.0 - y - 0.5) / scale};
}

// What a pixel shows: nothing (0), the nearest depth seen (the top), the farthest (1), or, for a
// pixel sampling a point on an outline, either side of it.
enum class Seen { kNothing, kNearest, kFarthest, kEither };

// Every pixel of the picture shows what `rule` tells for the point it samples.
template <typename Rule>
void ExpectRegions(const Picture& picture, double scale, const Rule& rule) {
  int wrong = 0;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const auto [u, v] = Sampled(x, y, scale);
      const Seen seen = rule(u, v);
      const int level = picture.At(x, y);
      const bool right = seen == Seen::kEither || (seen == Seen::kNothing && level == 0) ||
                         (seen == Seen::kNearest && level == kTop) ||
                         (seen == Seen::kFarthest && level == 1);
      if (!right && ++wrong <= 5) {
        ADD_FAILURE() << "pixel " << x << "," << y << " is " << level << ", not the level of "
                      << static_cast<int>(seen);
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// `inside` where |a| < limit, `outside` where beyond, either within `edge` of the limit.
Seen Within(double a, double limit, double edge, Seen inside, Seen outside) {
  if (std::abs(std::abs(a) - limit) < edge) return Seen::kEither;
  return std::abs(a) < limit ? inside : outside;
}

TEST(ModelDepthTest, SphereSeenFromAfarHasItsAnalyticDepthAtEveryPixel) {
  // So fine that its facets are nowhere a level below the sphere, even at its rim.
  const Mesh sphere = UvSphere({0, 0, 0}, 1, 512, 1024);
  struct Case {
    const char* name;
    std::optional<double> scale;
    double radius;  // in pixels
  };
  for (const Case& c : {Case{"fitted", std::nullopt, (1 - 2 * kFitMargin) * kSize / 2},
                        Case{"at a scale", 70.0, 70.0}}) {
    SCOPED_TRACE(c.name);
    const ModelView view = View(c.scale);
    const Picture picture = Draw(sphere, view);
    const DepthRange range = SeenDepths(sphere, view);
    ASSERT_FALSE(range.empty);
    // Seen from the front its nearest point is the pole, its farthest seen near the rim.
    const double pixel = 1 / c.radius;
    EXPECT_NEAR(range.nearest, 1.0, pixel * pixel);
    EXPECT_GE(range.farthest, 0.0);
    EXPECT_LT(range.farthest, 0.1);
    double worst = 0;
    int wrong = 0;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const auto [u, v] = Sampled(x, y, c.radius);
        const double rim = std::hypot(u, v);
        const int level = picture.At(x, y);
        if (rim >= 1 || level == 0) {
          // Drawn or not, only within the facets' reach of the rim.
          if ((rim < 1) != (level != 0) && std::abs(rim - 1) > 1e-3) ++wrong;
          continue;
        }
        // 1 at the farthest seen to the top at the nearest, in proportion to the depth.
        const double z = std::sqrt(1 - rim * rim);
        const double expected =
            1 + (z - range.farthest) / (range.nearest - range.farthest) * (kTop - 1);
        worst = std::max(worst, std::abs(level - expected));
        if (std::abs(level - expected) >= 1) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << "the worst pixel is " << worst << " levels off";
  }
}

TEST(ModelDepthTest, BoxTurnedAboutTheVerticalShowsItsSide) {
  // 4 wide, 2 high, 1 deep: from the front a 4 x 2 face; turned a quarter about y, its 1 x 2 end
  // faces the viewer, flat, so every pixel of it is the nearest.
  const Mesh box = Box({-2, -1, -0.5}, {2, 1, 0.5});
  struct Case {
    const char* name;
    std::array<double, 3> rotate;
    double halfWidth;
  };
  for (const Case& c : {Case{"front", {0, 0, 0}, 2}, Case{"side", {0, 90, 0}, 0.5},
                        Case{"other side", {0, -90, 0}, 0.5}}) {
    SCOPED_TRACE(c.name);
    ModelView view = View(20.25);
    view.rotate = c.rotate;
    ExpectRegions(Draw(box, view), 20.25, [&](double u, double v) {
      const Seen across = Within(u, c.halfWidth, 1e-3, Seen::kNearest, Seen::kNothing);
      return across == Seen::kNearest ? Within(v, 1, 1e-3, Seen::kNearest, Seen::kNothing) : across;
    });
  }
}

TEST(ModelDepthTest, PerspectiveDrawsTheNearerOfTwoEqualBoxesLarger) {
  // Two cubes side by side, the right one 2 units nearer.
  const Mesh boxes = Joined({Box({-3, -1, -2}, {-1, 1, 0}), Box({1, -1, 0}, {3, 1, 2})});
  const auto pixelsOf = [&](double perspective) {
    ModelView view = View();
    view.perspective = perspective;
    const Picture picture = Draw(boxes, view);
    std::array<int, 2> counts{};  // left half, right half
    std::array<int, 2> highest{};
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const int level = picture.At(x, y);
        const std::size_t half = x < kSize / 2 ? 0 : 1;
        counts.at(half) += level != 0;
        highest.at(half) = std::max(highest.at(half), level);
      }
    }
    EXPECT_EQ(highest[1], kTop);  // the nearer one's front is the nearest seen
    EXPECT_LT(highest[0], highest[1]);
    return counts;
  };
  const std::array<int, 2> afar = pixelsOf(0);
  EXPECT_EQ(afar[0], afar[1]);
  const std::array<int, 2> near = pixelsOf(60);
  EXPECT_GT(near[1], near[0] * 5 / 4);
}

TEST(ModelDepthTest, SheetOfSquaresLeavesNoCrackAndSpillsNothing) {
  // 23 x 17 cells of 1 whose inner corners are moved, so that the shared edges run every way;
  // flat, so each of its pixels is the one depth seen.
  const Mesh sheet = FlatGrid({0, 0, 0}, 23, 17, 1.0, 0.24);
  struct Case {
    const char* name;
    double scale;
    double turn;  // degrees about z
  };
  for (const Case& c : {Case{"square", 7.3, 0}, Case{"aslant", 6.1, 17}, Case{"fine", 1.7, 33},
                        Case{"coarse", 31.7, 5}}) {
    SCOPED_TRACE(c.name);
    ModelView view = View(c.scale);
    view.rotate = {0, 0, c.turn};
    const double a = c.turn * 3.14159265358979323846 / 180;
    ExpectRegions(Draw(sheet, view), c.scale, [&](double u, double v) {
      // Back into the sheet's own axes, from its centre.
      const double along = u * std::cos(a) + v * std::sin(a);
      const double up = -u * std::sin(a) + v * std::cos(a);
      const double edge = 0.01 / c.scale;  // corners are placed to 1/256 pixel
      const Seen across = Within(along, 11.5, edge, Seen::kNearest, Seen::kNothing);
      return across == Seen::kNearest ? Within(up, 8.5, edge, Seen::kNearest, Seen::kNothing)
                                      : across;
    });
  }
}

TEST(ModelDepthTest, FramesHoleShowsTheBackground) {
  const Mesh frame = Frame({0, 0, 0}, 4, 2, 1);
  ExpectRegions(Draw(frame, View(33.3)), 33.3, [](double u, double v) {
    const Seen outer =
        Within(std::max(std::abs(u), std::abs(v)), 2, 1e-3, Seen::kNearest, Seen::kNothing);
    if (outer != Seen::kNearest) return outer;
    return Within(std::max(std::abs(u), std::abs(v)), 1, 1e-3, Seen::kNothing, Seen::kNearest);
  });
}

TEST(ModelDepthTest, OverlappingBoxesShowTheNearerFace) {
  // The front box's face (z 0.5) wherever it is, the back one's (z 0) around it; the boxes'
  // centre, (0, 0), is the picture's.
  const Mesh boxes = OverlappingBoxes();
  const ModelView view = View(41.7);
  const DepthRange range = SeenDepths(boxes, view);
  EXPECT_NEAR(range.nearest - range.farthest, 0.5, 1e-6);
  ExpectRegions(Draw(boxes, view), 41.7, [](double u, double v) {
    const auto inFront = [](double a) { return a - 0.25; };  // the front box spans -0.5 .. 1
    const Seen front = Within(std::max(std::abs(inFront(u)), std::abs(inFront(v))), 0.75, 1e-3,
                              Seen::kNearest, Seen::kNothing);
    if (front != Seen::kNothing) return front;
    const auto inBack = [](double a) { return a + 0.25; };  // the back one -1 .. 0.5
    return Within(std::max(std::abs(inBack(u)), std::abs(inBack(v))), 0.75, 1e-3, Seen::kFarthest,
                  Seen::kNothing);
  });
}

TEST(ModelDepthTest, SamePictureEveryRun) {
  // Enough triangles for the work to be shared out, drawn from an odd angle with perspective.
  const Mesh knot = TrefoilKnot(0.42, 900, 40);
  ModelView view = View();
  view.rotate = {23, -41, 7};
  view.perspective = 50;
  const std::vector<std::uint16_t> first = ModelDepths(knot, view);
  for (int run = 0; run < 3; ++run) EXPECT_EQ(ModelDepths(knot, view), first);
}

}  // namespace
