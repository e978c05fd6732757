// Grey pictures written whole on every core: one zlib stream of runs deflated apart, read back
// sample for sample by our own reader (every CRC checked) and by ImageMagick with its warnings
// taken as errors, for sizes within one run, across several and ending in a part of one.
#include "bitmap/png_whole.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitmap/png_rows.h"
#include "tests/support/shell_commands.h"
#include "tests/support/whole_program.h"

namespace {

// Samples with steps and slopes both ways, so that the up filter meets rises and falls.
int Sample(int x, int y, int depth) {
  const int v = (x * 977 + y * 131 + x * y * 7) ^ (y << 3);
  return depth == 16 ? v & 0xFFFF : v & 0xFF;
}

TEST(WholeGreyPng, ReadsBackAsWrittenInEveryRunLayout) {
  TempFolder folder;
  struct Case {
    int width, height, depth;
  };
  const Case cases[] = {{1, 1, 8},   {1, 1, 16},   {64, 32, 16},
                        {5, 33, 16}, {257, 97, 8}, {3, 200, 16}};
  for (const Case& c : cases) {
    const std::string name = "w" + std::to_string(c.width) + "x" + std::to_string(c.height) + "-" +
                             std::to_string(c.depth) + ".png";
    SCOPED_TRACE(name);
    std::vector<std::uint8_t> stored;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const int v = Sample(x, y, c.depth);
        if (c.depth == 16) stored.push_back(static_cast<std::uint8_t>(v >> 8));
        stored.push_back(static_cast<std::uint8_t>(v));
      }
    }
    WriteWholeGreyPng(name, c.width, c.height, c.depth, stored, 1);

    PngRowReader reader(name, 1024);
    ASSERT_EQ(reader.Header().width, c.width);
    ASSERT_EQ(reader.Header().height, c.height);
    EXPECT_EQ(reader.Header().bitDepth, c.depth);
    std::vector<std::uint16_t> row(static_cast<std::size_t>(c.width));
    for (int y = 0; y < c.height; ++y) {
      ASSERT_TRUE(reader.NextRow(row));
      for (int x = 0; x < c.width; ++x)
        ASSERT_EQ(row[static_cast<std::size_t>(x)], Sample(x, y, c.depth));
    }
    EXPECT_FALSE(reader.NextRow(row));
    if (HasImageMagick()) {
      EXPECT_EQ(ShellStatus("/usr/bin/convert -regard-warnings " + name + " -endian MSB -depth " +
                            std::to_string(c.depth) + " gray:seen.raw 2> seen.err"),
                0)
          << ReadTextFile("seen.err");
      EXPECT_EQ(ReadFileBytes("seen.raw"), stored);
    }
  }
}

}  // namespace
