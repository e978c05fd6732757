/*
 * Draws the guide dots and the caption over finished rows, one output row at a time. The
 * constructor fixes all positions from the far separation and the picture's size; Mark then
 * decides for each row whether it belongs to the strip or the picture and calls Dots and Caption,
 * which reach the row through Put. Nothing is changed after construction, so rows can be marked in
 * any order.
 */
#include "app/cli_hsr_marks.h"

#include <algorithm>
#include <cmath>

#include "display/font8x8.h"
#include "engine/hide.h"

namespace {

constexpr int kGlyphSize = 8;
constexpr int kRowsPerCaptionScale = 120;  // 480 rows: scale 4, as the 640 x 480 screen has it

}  // namespace

int HsrCaptionScale(const std::optional<int>& mode, int pictureHeight) {
  if (mode) return CaptionScale(*mode);
  // A height of 480 gives 4 and 1080 gives 9; a height of 100 would round to 1 and is raised to 2.
  return std::max(
      2, static_cast<int>(std::lround(static_cast<double>(pictureHeight) / kRowsPerCaptionScale)));
}

HsrMarks::HsrMarks(GuideDots dots, int width, int pictureHeight, double farSeparation,
                   int captionScale, const MarkColours& colours)
    : dots_(dots),
      width_(width),
      pictureHeight_(pictureHeight),
      captionScale_(captionScale),
      colours_(colours) {
  diameter_ = std::max(4, static_cast<int>(std::lround(farSeparation / 10)));
  const int centre = width / 2;
  const auto half = static_cast<int>(std::lround(farSeparation / 2));
  left_ = centre - half;
  // Measured from the left dot, not as centre + half, so the gap is the rounded separation itself:
  // for 75, half is 38, and twice that would put the dots 76 apart.
  right_ = left_ + static_cast<int>(std::lround(farSeparation));
  if (dots == GuideDots::Above) {
    strip_ = 3 * diameter_;
    // Counted from the top of the strip here, but from the top of the picture in the other case;
    // Mark passes Dots a row counted the same way.
    dotRow_ = strip_ / 2;
  } else {
    dotRow_ = 3 * diameter_ / 2;
  }
}

void HsrMarks::Put(std::span<std::uint8_t> row, int x, std::uint32_t colour) const {
  // Columns outside the row are dropped here, so Dots need not clip discs that reach past an edge.
  if (x < 0 || x >= width_) return;
  const auto at = static_cast<std::size_t>(x);
  if (!colours_.trueColour) {
    row[at] = static_cast<std::uint8_t>(colour);
    return;
  }
  row[3 * at] = static_cast<std::uint8_t>(colour >> 16);
  row[3 * at + 1] = static_cast<std::uint8_t>(colour >> 8);
  row[3 * at + 2] = static_cast<std::uint8_t>(colour);
}

// Discs of the dots' diameter; over the picture each has a light ring, so it shows on any
// pattern.
void HsrMarks::Dots(int y, std::span<std::uint8_t> row) const {
  const double radius = diameter_ / 2.0;
  // A diameter of 12 gives a radius of 6 and a ring out to 8. Without a ring both limits are equal
  // and the light branch is never reached.
  const double ring = dots_ == GuideDots::Over ? radius + std::max(1.0, diameter_ / 6.0) : radius;
  const double dy = y + 0.5 - dotRow_;
  if (std::abs(dy) > ring) return;
  for (const int centre : {left_, right_}) {
    const int reach = static_cast<int>(std::ceil(ring));
    for (int x = centre - reach; x <= centre + reach; ++x) {
      const double dx = x + 0.5 - centre;
      const double distance = std::sqrt(dx * dx + dy * dy);
      if (distance <= radius) {
        Put(row, x, colours_.dark);
      } else if (distance <= ring) {
        Put(row, x, colours_.light);
      }
    }
  }
}

// "VORLAX v2.1" at the left, its top a eleventh of the height above the bottom; a glyph that
// does not fit wholly in the picture is left out.
void HsrMarks::Caption(int pictureRow, std::span<std::uint8_t> row) const {
  if (captionScale_ <= 0) return;
  const int size = kGlyphSize * captionScale_;
  const int top = pictureHeight_ - pictureHeight_ / 11;
  // For 480 rows at scale 4 the top is 480 - 43 = 437 and the 32 rows fit. A caption that would
  // run past the bottom is left out whole.
  if (top + size > pictureHeight_ || pictureRow < top || pictureRow >= top + size) return;
  const auto glyphRow = static_cast<std::size_t>((pictureRow - top) / captionScale_);
  for (std::size_t i = 0; i < kCaptionText.size(); ++i) {
    const int left = static_cast<int>(i) * size;
    if (left + size > width_) break;
    const std::uint8_t bits = GlyphRows(static_cast<unsigned char>(kCaptionText[i]))[glyphRow];
    for (int column = 0; column < kGlyphSize; ++column) {
      if ((bits & (0x80 >> column)) == 0) continue;
      for (int k = 0; k < captionScale_; ++k) {
        Put(row, left + column * captionScale_ + k, colours_.caption);
      }
    }
  }
}

void HsrMarks::Mark(int y, std::span<std::uint8_t> row) const {
  if (y < strip_) {
    for (int x = 0; x < width_; ++x) Put(row, x, colours_.light);
    Dots(y, row);
    return;
  }
  const int pictureRow = y - strip_;
  // The caption goes on last, so it stays readable where the two meet.
  if (dots_ == GuideDots::Over) Dots(pictureRow, row);
  Caption(pictureRow, row);
}
