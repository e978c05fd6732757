// The hidden-surface rows read back as a viewer would: over sharp edges, slopes rising either way
// along the row, a sphere and thin columns, every point away from an edge is seen at its depth,
// centred where it stands; points one eye cannot see are left unlinked; and every pair of one
// colour is one the scene's own pairs imply. With a finer grid, a depth ramp gives about
// oversample times as many separations.
#include "engine/hsr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <numeric>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/stereo_decoder.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 200;

// Distinct 24-bit colours that look random: each step is a bijection of 24-bit numbers.
std::uint32_t Scrambled(std::uint32_t v) {
  v = (v * 0x9E3779B1u) & 0xFFFFFFu;
  v ^= v >> 12;
  v = (v * 0x85EBCA6Bu) & 0xFFFFFFu;
  v ^= v >> 11;
  return v;
}

// A pattern row as wide as the picture, no colour seen twice in the picture.
std::vector<std::uint32_t> ColourPattern(int y, int width) {
  std::vector<std::uint32_t> pattern(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x) pattern[x] = Scrambled(static_cast<std::uint32_t>(y * width + x));
  return pattern;
}

std::uint16_t Depth(double z) {
  return static_cast<std::uint16_t>(std::lround(std::clamp(z, 0.0, 1.0) * kHsrNear));
}

enum class Shapes { kAll, kSlopes };

// Slopes: a tent in the upper half, a ramp rising along the row to a cliff in the lower half.
double SlopeDepth(int x, int y) {
  if (x < 620 || x >= 1000) return 0.0;
  if (y < kHeight / 2) return 0.9 * (1.0 - std::abs(x - 810) / 190.0);
  return 0.9 * (x - 620) / 380.0;
}

// Raised rectangles one on another, the slopes, a sphere, and columns 2, 3 and 4 pixels wide.
double ShapesDepth(int x, int y) {
  double z = SlopeDepth(x, y);
  if (x >= 200 && x < 560 && y >= 20 && y < 180) z = 0.5;
  if (x >= 300 && x < 460 && y >= 60 && y < 140) z = 1.0;
  const double r2 = std::pow(x - 1230.0, 2) + std::pow(y - 100.0, 2);
  if (r2 < 170.0 * 170.0) z = std::max(z, 0.8 * std::sqrt(1.0 - r2 / (170.0 * 170.0)));
  for (const int width : {2, 3, 4}) {
    const int left = 1460 + 60 * (width - 2);
    if (x >= left && x < left + width && y >= 30 && y < 170) z = 1.0;
  }
  return z;
}

Raster<std::uint16_t> Scene(Shapes shapes, bool mirrored) {
  Raster<std::uint16_t> depth{kWidth, kHeight, {}};
  depth.pixels.resize(static_cast<std::size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int sx = mirrored ? kWidth - 1 - x : x;
      depth.at(x, y) = Depth(shapes == Shapes::kAll ? ShapesDepth(sx, y) : SlopeDepth(sx, y));
    }
  }
  return depth;
}

std::vector<std::uint32_t> Packed(const std::vector<std::uint8_t>& rgb) {
  std::vector<std::uint32_t> colours(rgb.size() / 3);
  for (std::size_t x = 0; x < colours.size(); ++x) {
    colours[x] =
        std::uint32_t{rgb[3 * x]} << 16 | std::uint32_t{rgb[3 * x + 1]} << 8 | rgb[3 * x + 2];
  }
  return colours;
}

Raster<std::uint32_t> Stereogram(const HsrGeometry& geometry, const Raster<std::uint16_t>& depth) {
  HsrRowMaker maker(geometry);
  Raster<std::uint32_t> picture{depth.width, depth.height, {}};
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(depth.width) * 3);
  for (int y = 0; y < depth.height; ++y) {
    const auto* row = &depth.pixels.at(static_cast<std::size_t>(y) * depth.width);
    maker.MakeRgb({row, static_cast<std::size_t>(depth.width)}, ColourPattern(y, depth.width), rgb);
    const std::vector<std::uint32_t> colours = Packed(rgb);
    picture.pixels.insert(picture.pixels.end(), colours.begin(), colours.end());
  }
  return picture;
}

struct DecodeCase {
  const char* name;
  Shapes shapes;
  double farSeparation;
  bool mirrored;
};

class HsrDecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(HsrDecodeTest, EveryVisiblePointIsSeenAtItsDepthAndNoPairIsStray) {
  const DecodeCase& c = GetParam();
  const HsrGeometry geometry{kWidth, 1, c.farSeparation, 1.0 / 3.0};
  const StereoView view{c.farSeparation, 1.0 / 3.0};
  const Raster<std::uint16_t> depth = Scene(c.shapes, c.mirrored);
  const StereoFigures figures = DecodeStereogram(view, depth, Stereogram(geometry, depth));
  std::cout << "[ figures  ] " << c.name << ": " << figures.Summary() << "\n";
  RecordProperty("figures", figures.Summary());
  ASSERT_GT(figures.awayPairs, 0);
  EXPECT_GE(figures.AwayShare(), 0.998);
  EXPECT_GT(figures.raisedPairs, 0);
  EXPECT_GE(figures.RaisedShare(), 0.999);
  EXPECT_EQ(figures.Shift(), 0);
  // Hidden points are left unlinked; a few match through the links of their neighbours.
  EXPECT_GT(figures.hiddenPairs, 0);
  EXPECT_LE(figures.hiddenMatched * 20, figures.hiddenPairs);
  EXPECT_EQ(figures.strayLinks, 0)
      << (figures.firstStrayLinks.empty() ? std::string()
                                          : "first: " + figures.firstStrayLinks.front());
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, HsrDecodeTest,
    testing::Values(DecodeCase{"ShapesAt120", Shapes::kAll, 120.0, false},
                    DecodeCase{"ShapesAt120Mirrored", Shapes::kAll, 120.0, true},
                    DecodeCase{"ShapesAt375", Shapes::kAll, 375.0, false},
                    DecodeCase{"ShapesAt375Mirrored", Shapes::kAll, 375.0, true},
                    DecodeCase{"SlopesAt120", Shapes::kSlopes, 120.0, false},
                    DecodeCase{"SlopesAt120Mirrored", Shapes::kSlopes, 120.0, true},
                    DecodeCase{"SlopesAt375", Shapes::kSlopes, 375.0, false},
                    DecodeCase{"SlopesAt375Mirrored", Shapes::kSlopes, 375.0, true}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

// A vertical ramp, one depth a row: each row repeats with the period its grid separation gives,
// and a finer grid tells about oversample times as many separations apart.
constexpr int kRampRows = 256;

struct RampCount {
  int distinct = 0;
  int wrong = 0;  // rows whose decoded separation is not the expected one
};

RampCount DecodeRamp(int oversample, bool indexed) {
  const HsrGeometry geometry{kWidth, oversample, 120.0, 1.0 / 3.0};
  const StereoView view{120.0, 1.0 / 3.0};
  HsrRowMaker maker(geometry);
  std::vector<std::uint32_t> indexes(256);
  for (std::uint32_t k = 0; k < 256; ++k) indexes[k] = (k * 167 + 13) % 256;  // all 256 once
  std::vector<std::uint8_t> out(static_cast<std::size_t>(kWidth) * (indexed ? 1 : 3));
  std::set<int> seen;
  RampCount count;
  const int fewest = ViewSeparation(view, kSceneNear, oversample);
  const int most = ViewSeparation(view, 0, oversample);
  for (int y = 0; y < kRampRows; ++y) {
    const std::uint16_t z = Depth(static_cast<double>(y) / (kRampRows - 1));
    const std::vector<std::uint16_t> depth(kWidth, z);
    std::vector<std::uint32_t> row;
    if (indexed) {
      maker.MakeIndexed(depth, indexes, out);
      row.assign(out.begin(), out.end());
    } else {
      maker.MakeRgb(depth, ColourPattern(y, kWidth), out);
      row = Packed(out);
    }
    const std::optional<int> s = RepeatSeparation(row, oversample, fewest, most);
    if (!s || *s != ViewSeparation(view, z, oversample)) {
      ++count.wrong;
      continue;
    }
    seen.insert(*s);
  }
  count.distinct = static_cast<int>(seen.size());
  return count;
}

TEST(HsrOversampleTest, ARampShowsAboutOversampleTimesAsManySeparations) {
  for (const bool indexed : {true, false}) {
    const RampCount single = DecodeRamp(1, indexed);
    EXPECT_EQ(single.wrong, 0);
    for (const int oversample : {2, 4, 8}) {
      const RampCount fine = DecodeRamp(oversample, indexed);
      std::cout << "[ figures  ] " << (indexed ? "indexed" : "rgb") << " oversample " << oversample
                << ": " << fine.distinct << " separations, " << single.distinct << " at 1\n";
      EXPECT_EQ(fine.wrong, 0) << "oversample " << oversample;
      EXPECT_GE(fine.distinct, 0.9 * std::min(oversample * single.distinct, kRampRows))
          << "oversample " << oversample << (indexed ? " indexed" : " rgb");
    }
  }
}

// A row of one depth repeats with that depth's separation, whatever the pattern's colours.
TEST(HsrRowsTest, OneDepthRowsRepeatAtTheirSeparation) {
  const HsrGeometry geometry{kWidth, 1, 120.0, 1.0 / 3.0};
  const StereoView view{120.0, 1.0 / 3.0};
  HsrRowMaker maker(geometry);
  std::vector<std::uint8_t> rgb(kWidth * 3);
  for (const int z : {0, kHsrNear}) {
    maker.MakeRgb(std::vector<std::uint16_t>(kWidth, static_cast<std::uint16_t>(z)),
                  ColourPattern(0, kWidth), rgb);
    EXPECT_EQ(RepeatSeparation(Packed(rgb), 1, 0, 1000), ViewSeparation(view, z)) << "depth " << z;
  }
}

TEST(HsrRowsTest, APatternOfOneColourGivesARowOfIt) {
  HsrRowMaker maker(HsrGeometry{kWidth, 4, 120.0, 1.0 / 3.0});
  const Raster<std::uint16_t> depth = Scene(Shapes::kAll, false);
  std::vector<std::uint8_t> out(kWidth);
  maker.MakeIndexed({&depth.pixels.at(100 * kWidth), kWidth}, std::vector<std::uint32_t>{7}, out);
  EXPECT_EQ(std::count(out.begin(), out.end(), 7), kWidth);
}

// With no depth of field every depth lies on the far plane: a scene's row is linked at the far
// separation everywhere, as a row of far depth is.
TEST(HsrRowsTest, NoDepthOfFieldLinksEveryPointAtTheFarSeparation) {
  const Raster<std::uint16_t> scene = Scene(Shapes::kAll, false);
  const std::span<const std::uint16_t> depth{&scene.pixels.at(100 * kWidth), kWidth};
  const std::vector<std::uint16_t> far(kWidth, 0);
  for (const int oversample : {1, 4}) {
    HsrRowMaker maker(HsrGeometry{kWidth, oversample, 120.0, 0.0});
    std::vector<std::uint8_t> rgb(kWidth * 3), farRgb(kWidth * 3);
    maker.MakeRgb(depth, ColourPattern(0, kWidth), rgb);
    maker.MakeRgb(far, ColourPattern(0, kWidth), farRgb);
    EXPECT_EQ(rgb, farRgb) << "oversample " << oversample;
    const std::vector<std::uint32_t> row = Packed(rgb);
    int unlinked = 0;
    for (int x = 0; x + 120 < kWidth; ++x) unlinked += row[x] != row[x + 120] ? 1 : 0;
    EXPECT_EQ(unlinked, 0) << "oversample " << oversample;
  }
}

// One pixel has no partner: it shows the pattern's first colour, on any grid.
TEST(HsrRowsTest, ARowOfOnePixelShowsThePattern) {
  for (const int oversample : {1, 8}) {
    HsrRowMaker maker(HsrGeometry{1, oversample, 120.0, 1.0 / 3.0});
    const std::vector<std::uint16_t> depth{kHsrNear / 2};
    std::vector<std::uint8_t> index(1), rgb(3);
    maker.MakeIndexed(depth, std::vector<std::uint32_t>{42, 9}, index);
    maker.MakeRgb(depth, std::vector<std::uint32_t>{0x123456}, rgb);
    EXPECT_EQ(index[0], 42);
    EXPECT_EQ(rgb, (std::vector<std::uint8_t>{0x12, 0x34, 0x56}));
  }
}

// The widest rows on the finest grid: a scene's row runs, and a far row repeats at its period.
TEST(HsrRowsTest, TheWidestRowOnTheFinestGridRuns) {
  constexpr int kWidest = 32768;
  HsrRowMaker maker(HsrGeometry{kWidest, 8, 120.0, 1.0 / 3.0});
  std::vector<std::uint16_t> depth(kWidest);
  for (int x = 0; x < kWidest; ++x) depth[x] = Depth(ShapesDepth(x % kWidth, 100));
  std::vector<std::uint8_t> rgb(kWidest * 3);
  const std::vector<std::uint32_t> pattern = ColourPattern(0, kWidest);
  maker.MakeRgb(depth, pattern, rgb);
  std::fill(depth.begin(), depth.end(), 0);
  maker.MakeRgb(depth, pattern, rgb);
  const std::vector<std::uint32_t> row = Packed(rgb);
  const int far = ViewSeparation(StereoView{}, 0, 8);
  EXPECT_EQ(RepeatSeparation({row.data(), 4096}, 8, far, far), far);
}

TEST(HsrRowsTest, SpansOfTheWrongSizeAndBadGeometriesAreRefused) {
  HsrRowMaker maker(HsrGeometry{100, 2, 20.0, 1.0 / 3.0});
  const std::vector<std::uint16_t> depth(100), shortDepth(99);
  const std::vector<std::uint32_t> pattern{1, 2, 3};
  std::vector<std::uint8_t> index(100), rgb(300);
  EXPECT_THROW(maker.MakeIndexed(shortDepth, pattern, index), std::invalid_argument);
  EXPECT_THROW(maker.MakeRgb(std::vector<std::uint16_t>(101), pattern, rgb), std::invalid_argument);
  EXPECT_THROW(maker.MakeIndexed(depth, {}, index), std::invalid_argument);
  EXPECT_THROW(maker.MakeIndexed(depth, pattern, rgb), std::invalid_argument);
  EXPECT_THROW(maker.MakeRgb(depth, pattern, index), std::invalid_argument);
  EXPECT_NO_THROW(maker.MakeRgb(depth, pattern, rgb));
  const HsrGeometry bad[] = {{0, 1, 120.0, 0.3}, {10, 0, 120.0, 0.3}, {10, 9, 120.0, 0.3},
                             {10, 1, 0.0, 0.3},  {10, 1, NAN, 0.3},   {10, 1, 120.0, -0.1},
                             {10, 1, 120.0, 1.5}};
  for (const HsrGeometry& geometry : bad) {
    EXPECT_THROW(HsrRowMaker{geometry}, std::invalid_argument)
        << geometry.width << " " << geometry.oversample << " " << geometry.farSeparation << " "
        << geometry.depthOfField;
  }
}

}  // namespace
