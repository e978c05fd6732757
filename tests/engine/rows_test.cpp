// The pattern row and the depth row made from the rows the reader leaves in RowBuffer.
#include "engine/rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bitmap/row_reader.h"
#include "shell/records.h"
#include "shell/settings.h"

namespace {

class RowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramRecords();
    CurrentSettings.ScreenMode = kScreenDiskVid;
    CurrentSettings.ViewStyle = "NORMAL";
  }

  // A pattern row whose pixel i holds the value i, so PatternRow shows which pixel it took.
  void MakePatternFromNumberedRow(int width, int repeat, int patternWidth) {
    CurrentSettings.RepeatScale = static_cast<std::int16_t>(repeat);
    CurrentSettings.PatternWidth = static_cast<std::int16_t>(patternWidth);
    CurrentRow = RowGeometry{width, width / 2, repeat / 2, 0};
    for (int i = 0; i < kRowBufferSize; ++i) RowBuffer.at(i) = static_cast<std::uint8_t>(i % 250);
    MakePatternRow();
  }
};

TEST_F(RowsTest, PatternRowRepeatsThePatternWhenRepeatScaleIsItsWidth) {
  constexpr int kUntouched = -7;
  PatternRow[-101] = kUntouched;
  PatternRow[400] = kUntouched;
  MakePatternFromNumberedRow(300, 100, 100);
  for (int j = -100; j <= 399; ++j) {
    ASSERT_EQ(PatternRow[j], (j + 100) % 100) << "position " << j;
  }
  EXPECT_EQ(PatternRow[-1], 99);
  EXPECT_EQ(PatternRow[100], 0);
  // Exactly -RS .. W - 1 + RS is written.
  EXPECT_EQ(PatternRow[-101], kUntouched);
  EXPECT_EQ(PatternRow[400], kUntouched);
}

struct ResampleCase {
  int repeat;
  int position;
  int pixel;
};

TEST_F(RowsTest, PatternRowResamplesAndFoldsIntoTheFirstRepeatWidth) {
  const std::vector<ResampleCase> cases = {
      // Pw 100, RS 50: two stretches of every other pixel per repeat width.
      {50, 0, 0},
      {50, 1, 2},
      {50, 24, 48},
      {50, 25, 0},
      {50, 49, 48},
      {50, -1, 48},
      {50, -50, 0},
      // Pw 100, RS 70.
      {70, 0, 30},
      {70, 27, 68},
      {70, 28, 0},
  };
  for (const ResampleCase& c : cases) {
    MakePatternFromNumberedRow(200, c.repeat, 100);
    EXPECT_EQ(PatternRow[c.position], c.pixel) << "RS " << c.repeat << " position " << c.position;
  }
}

TEST_F(RowsTest, PatternRowTakesPixelQuotientPlusWidthModRepeatEverywhere) {
  // The row is made without a division per position; it must agree with the plain formula for
  // every position and for repeat scales below, at and above the pattern width.
  struct Sizes {
    int width, repeat, patternWidth;
  };
  for (const Sizes& c : std::vector<Sizes>{{300, 100, 100},
                                           {200, 50, 100},
                                           {200, 70, 100},
                                           {97, 30, 200},
                                           {1, 1, 1},
                                           {5, 7, 3},
                                           {4096, 4096, 4096},
                                           {4096, 33, 32767},
                                           {640, 99, 100},
                                           {10, 3, 0}}) {
    MakePatternFromNumberedRow(c.width, c.repeat, c.patternWidth);
    for (int j = -c.repeat; j <= c.width - 1 + c.repeat; ++j) {
      const std::int32_t q = j * c.patternWidth / c.repeat;
      const int k = (q + c.patternWidth) % c.repeat;
      ASSERT_EQ(PatternRow[j], k % 250)
          << "W " << c.width << " RS " << c.repeat << " Pw " << c.patternWidth << " position " << j;
    }
  }
}

TEST_F(RowsTest, PatternRowStaysInTheFirstRepeatWidthForAnyPatternWidth) {
  // A pattern width the settings never hold (the file replaced, a negative width) still picks
  // pixels 0 .. RS - 1 only.
  for (int patternWidth : {-300, -1, 0, 1, 7, 32767}) {
    MakePatternFromNumberedRow(64, 30, patternWidth);
    for (int j = -30; j <= 63 + 30; ++j) {
      ASSERT_GE(PatternRow[j], 0) << "Pw " << patternWidth << " position " << j;
      ASSERT_LT(PatternRow[j], 30) << "Pw " << patternWidth << " position " << j;
    }
  }
}

struct DepthCase {
  double zScale;
  const char* viewStyle;
  int index;
  int depth;
};

TEST_F(RowsTest, DepthIsTheIndexTimesZScaleRoundedHalfToEven) {
  const std::vector<DepthCase> cases = {
      {0.5, "NORMAL", 5, 2},     {0.5, "NORMAL", 7, 4},      {1.5, "NORMAL", 3, 4},
      {1.5, "NORMAL", 5, 8},     {1.0, "NORMAL", 37, 37},    {0.0, "NORMAL", 255, 0},
      {2.0, "NORMAL", 255, 510}, {2.0, "INVERT", 255, -510}, {0.5, "INVERT", 7, -4},
      {1.0, "INVERT", 0, 0},
  };
  for (const DepthCase& c : cases) {
    CurrentSettings.ZScale = c.zScale;
    CurrentSettings.ViewStyle = c.viewStyle;
    CurrentRow = RowGeometry{3, 1, 0, 0};
    RowBuffer.at(0) = 0;
    RowBuffer.at(1) = static_cast<std::uint8_t>(c.index);
    RowBuffer.at(2) = static_cast<std::uint8_t>(c.index);
    MakeDepthRow();
    EXPECT_EQ(DepthRow[1], c.depth) << c.viewStyle << " " << c.zScale << " x " << c.index;
    EXPECT_EQ(DepthRow[0], 0);
  }
}

TEST_F(RowsTest, DepthRowNeighboursOfTheEdgesLieFlatWhateverWasThere) {
  DepthRow[-1] = 99;
  DepthRow[5] = 99;
  CurrentSettings.ZScale = 2.0;
  CurrentSettings.ViewStyle = "INVERT";
  CurrentRow = RowGeometry{5, 2, 0, 0};
  for (int i = 0; i < 6; ++i) RowBuffer.at(i) = 200;
  MakeDepthRow();
  EXPECT_EQ(DepthRow[-1], 0);
  EXPECT_EQ(DepthRow[5], 0);
  EXPECT_EQ(DepthRow[4], -400);
}

TEST_F(RowsTest, ZScaleOutsideItsRangeNeverGivesDepthsBeyond510) {
  for (double scale : {3.0, 1e9, -1.0}) {
    CurrentSettings.ZScale = scale;
    CurrentRow = RowGeometry{1, 0, 0, 0};
    RowBuffer.at(0) = 255;
    MakeDepthRow();
    EXPECT_GE(DepthRow[0], 0) << scale;
    EXPECT_LE(DepthRow[0], kMaxDepth) << scale;
  }
}

}  // namespace
