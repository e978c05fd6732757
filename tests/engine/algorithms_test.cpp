// The seven algorithms on rows made the way the hide operation makes them.
#include "engine/algorithms.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bitmap/row_reader.h"
#include "engine/rows.h"
#include "shell/records.h"
#include "shell/settings.h"

namespace {

std::vector<std::string_view> AlgorithmNames() {
  std::vector<std::string_view> names;
  for (const Algorithm& algorithm : kAlgorithms) names.push_back(algorithm.name);
  return names;
}

class AlgorithmsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramRecords();
    CurrentSettings.ScreenMode = kScreenDiskVid;
    CurrentSettings.ViewStyle = "NORMAL";
    CurrentSettings.ZScale = 1.0;
  }

  void Configure(std::string_view algorithm, int width, int repeat, int patternWidth) {
    CurrentSettings.Algorithm = algorithm;
    CurrentSettings.RepeatScale = static_cast<std::int16_t>(repeat);
    CurrentSettings.PatternWidth = static_cast<std::int16_t>(patternWidth);
    CurrentRow = RowGeometry{width, width / 2, repeat / 2, 0};
  }

  static void Load(const std::vector<int>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      RowBuffer.at(i) = static_cast<std::uint8_t>(values[i]);
    }
  }

  // Pattern row read first, then the input row, as the hide operation reads them.
  std::vector<int> Hide(const std::vector<int>& pattern, const std::vector<int>& input) {
    Load(pattern);
    MakePatternRow();
    Load(input);
    MakeDepthRow();
    ComputeHiddenRow();
    return Output(CurrentRow.width);
  }

  static std::vector<int> Output(int width) {
    return std::vector<int>(RowBuffer.begin(), RowBuffer.begin() + width);
  }
};

struct WorkedCase {
  const char* algorithm;
  std::vector<int> output;
};

// Every algorithm gives a different row here, so the table also checks that each name selects
// its own passes and fill ("SYMM-EC" the symmetric passes, "LTR-ECX" the left-to-right one).
TEST_F(AlgorithmsTest, WorkedExampleForEveryAlgorithm) {
  const std::vector<int> pattern = {10, 20, 30, 40, 50, 60};
  const std::vector<int> input = {0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0};
  const std::vector<WorkedCase> cases = {
      {"LTR", {40, 50, 60, 10, 20, 30, 60, 10, 20, 30, 60, 10, 40, 50, 20, 30}},
      {"RTL", {20, 30, 60, 10, 40, 50, 20, 30, 40, 50, 20, 30, 40, 50, 60, 10}},
      {"SYMM", {20, 50, 60, 10, 60, 10, 20, 50, 60, 10, 40, 50, 40, 50, 60, 10}},
      {"LTR-EC", {40, 50, 60, 10, 20, 30, 60, 10, 20, 30, 60, 10, 15, 15, 20, 30}},
      {"LTR-ECX", {40, 50, 60, 10, 20, 30, 60, 10, 20, 30, 60, 10, 10, 15, 20, 30}},
      {"RTL-EC", {20, 30, 35, 35, 40, 50, 20, 30, 40, 50, 20, 30, 40, 50, 60, 10}},
      {"SYMM-EC", {20, 50, 55, 55, 60, 10, 20, 50, 60, 10, 40, 50, 55, 55, 60, 10}},
  };
  for (const WorkedCase& c : cases) {
    SetUp();
    Configure(c.algorithm, 16, 6, 6);
    EXPECT_EQ(Hide(pattern, input), c.output) << c.algorithm;
  }
}

TEST_F(AlgorithmsTest, FlatRowShowsThePatternHalfARepeatAlong) {
  std::vector<int> pattern(100);
  for (int i = 0; i < 100; ++i) pattern[i] = i;
  const std::vector<int> flat(300, 0);
  for (const std::string_view algorithm : AlgorithmNames()) {
    SetUp();
    Configure(algorithm, 300, 100, 100);
    const std::vector<int> output = Hide(pattern, flat);
    for (int x = 0; x < 300; ++x) {
      ASSERT_EQ(output[x], (x + 50) % 100) << algorithm << " column " << x;
    }
  }
}

TEST_F(AlgorithmsTest, ZScaleZeroRepeatsTheFirstRepeatWidthOfThePatternRow) {
  // RS below the pattern width: the output repeats with period RS whatever the depths say.
  std::vector<int> pattern(100);
  for (int i = 0; i < 100; ++i) pattern[i] = 200 - i;
  std::vector<int> input(240);
  for (int x = 0; x < 240; ++x) input[x] = (x * 7) % 256;
  CurrentSettings.ZScale = 0.0;
  Configure("LTR", 240, 60, 100);
  const std::vector<int> output = Hide(pattern, input);
  for (int x = 60; x < 240; ++x) ASSERT_EQ(output[x], output[x - 60]) << "column " << x;
}

TEST_F(AlgorithmsTest, ErrorCorrectionChangesNothingWithoutAFall) {
  std::vector<int> pattern(40);
  for (int i = 0; i < 40; ++i) pattern[i] = (i * 37) % 256;
  std::vector<int> constant(120, 9);
  std::vector<int> rising(120);
  std::vector<int> falling(120);
  for (int x = 0; x < 120; ++x) {
    rising[x] = x / 8;
    falling[x] = 15 - x / 8;
  }
  struct Pair {
    const char* corrected;
    const char* simple;
    const std::vector<int>* depths;  // rising along the pass, or constant
  };
  const std::vector<Pair> pairs = {
      {"LTR-EC", "LTR", &constant},   {"LTR-ECX", "LTR", &constant}, {"RTL-EC", "RTL", &constant},
      {"SYMM-EC", "SYMM", &constant}, {"LTR-EC", "LTR", &rising},    {"LTR-ECX", "LTR", &rising},
      {"RTL-EC", "RTL", &falling},
  };
  for (const Pair& pair : pairs) {
    SetUp();
    Configure(pair.simple, 120, 40, 40);
    const std::vector<int> simple = Hide(pattern, *pair.depths);
    SetUp();
    Configure(pair.corrected, 120, 40, 40);
    EXPECT_EQ(Hide(pattern, *pair.depths), simple) << pair.corrected;
  }
}

struct FillCase {
  const char* algorithm;
  int left;
  int right;
  int first;   // value of the gap's first position
  int second;  // and of its second
};

TEST_F(AlgorithmsTest, GapFillsOfAFallByTwo) {
  // Source 0 at depth 2 copies to 8, source 1 at depth 0 to 11: positions 9 and 10 are the gap
  // between the copies of the two sources.
  const std::vector<FillCase> cases = {
      {"LTR-EC", 10, 15, 12, 12},  {"LTR-EC", 255, 254, 254, 254}, {"LTR-ECX", 10, 13, 10, 12},
      {"LTR-ECX", 10, 11, 10, 10}, {"LTR-ECX", 13, 10, 13, 12},    {"LTR", 10, 15, 77, 77},
  };
  for (const FillCase& c : cases) {
    SetUp();
    Configure(c.algorithm, 4, 10, 10);
    DepthRow[0] = 2;
    PatternRow[0] = static_cast<std::int16_t>(c.left);
    PatternRow[1] = static_cast<std::int16_t>(c.right);
    PatternRow[9] = 77;
    PatternRow[10] = 77;
    ComputeHiddenRow();
    EXPECT_EQ(PatternRow[9], c.first) << c.algorithm << " " << c.left << ".." << c.right;
    EXPECT_EQ(PatternRow[10], c.second) << c.algorithm << " " << c.left << ".." << c.right;
  }
}

struct CentreCase {
  int centreDepth;
  bool leftwardStepAtSourceZero;
};

TEST_F(AlgorithmsTest, SymmetricPassesBeginHalfTheCentreDepthFromTheCentre) {
  // W = 100, RS = Pw = 40: source 0 at depth 30 copies to -10, which output column 10 shows.
  std::vector<int> pattern(40);
  for (int i = 0; i < 40; ++i) pattern[i] = i;
  const std::vector<CentreCase> cases = {{100, true}, {101, true}, {102, false}, {140, false}};
  for (const CentreCase& c : cases) {
    SetUp();
    Configure("SYMM", 100, 40, 40);
    std::vector<int> input(100, 0);
    input[0] = 30;
    input[50] = c.centreDepth;
    const std::vector<int> output = Hide(pattern, input);
    EXPECT_EQ(output[10], c.leftwardStepAtSourceZero ? 0 : 30) << "centre " << c.centreDepth;
    if (!c.leftwardStepAtSourceZero) {
      // Both passes empty: the plain pattern row, read half a repeat out from the centre.
      for (int x = 0; x < 100; ++x) {
        const int shifted = x >= 50 ? x + 20 : x - 20;
        ASSERT_EQ(output[x], (shifted + 40) % 40) << "column " << x;
      }
    }
  }
}

struct ExtremeCase {
  int width;
  int repeat;
};

TEST_F(AlgorithmsTest, ExtremeRowsStayInsideTheRows) {
  // Widest pictures, widest repeat scales, the deepest and the most inverted depths, and random
  // rows: every position reached lies inside PatternRow and DepthRow (they check each index).
  const std::vector<ExtremeCase> sizes = {{4096, 4096}, {4096, 1},    {1, 4096}, {1, 1},
                                          {2, 4096},    {4095, 2049}, {4096, 30}};
  std::mt19937 random(7);
  for (const ExtremeCase& size : sizes) {
    for (const std::string_view algorithm : AlgorithmNames()) {
      for (const char* view : {"NORMAL", "INVERT"}) {
        SetUp();
        CurrentSettings.ZScale = 2.0;
        CurrentSettings.ViewStyle = view;
        Configure(algorithm, size.width, size.repeat, size.repeat);
        std::vector<int> pattern(static_cast<std::size_t>(size.repeat));
        for (int& value : pattern) value = static_cast<int>(random() % 256);
        const std::vector<std::vector<int>> inputs = {
            std::vector<int>(size.width, 255),
            std::vector<int>(size.width, 0),
            [&] {
              std::vector<int> row(size.width);
              for (int x = 0; x < size.width; ++x) row[x] = (x / 3) % 2 == 0 ? 255 : 0;
              return row;
            }(),
            [&] {
              std::vector<int> row(size.width);
              for (int& value : row) value = static_cast<int>(random() % 256);
              return row;
            }(),
        };
        for (const std::vector<int>& input : inputs) {
          ASSERT_NO_THROW(Hide(pattern, input))
              << algorithm << " " << view << " W " << size.width << " RS " << size.repeat;
        }
      }
    }
  }
}

}  // namespace
