/*
 * Turns a depth picture of several formats into rows of 16-bit depths and stretches those rows to
 * the output's size. OpenDepthSource and OpenIndexSource choose a DepthSource, which hands out its
 * rows once, from the top, already scaled to kHsrNear. DepthRows owns that source and pulls rows
 * from it through Advance as its output rows need them, blending two neighbouring rows and
 * columns. Both layers only move forward, so rows must be taken in order.
 */
#include "app/cli_hsr_depth.h"

#include <algorithm>
#include <stdexcept>

#include "app/cli_files.h"
#include "app/cli_hsr_pattern.h"
#include "app/cli_pictures.h"
#include "bitmap/picture_headers.h"
#include "bitmap/picture_rows.h"
#include "bitmap/row_source.h"
#include "engine/hsr.h"
#include "shell/refusal.h"

namespace {

// The highest index a palette picture's pixels use, read through once: its depths run from index
// 0 to that one, as the program's own depth pictures hold depths in pixels, far below 255.
int HighestIndex(const std::string& name) {
  // A reader of its own, so that the caller's stays at its first row.
  const std::unique_ptr<PictureRows> reader =
      OpenPictureRows(ProgramFileName(name), kMaxCommandWidth);
  std::vector<std::uint16_t> row(static_cast<std::size_t>(reader->Header().width));
  std::uint16_t highest = 0;
  while (reader->NextRow(row))
    highest = std::max(highest, *std::max_element(row.begin(), row.end()));
  // At least 1, as the result is used as a divisor: a picture of nothing but index 0 comes out all
  // far.
  return std::max<int>(highest, 1);
}

// A PNG, JPEG, WebP or true-colour BMP, as the rows PictureRows gives of any of them.
class PictureDepths final : public DepthSource {
 public:
  explicit PictureDepths(const std::string& name)
      : reader_(OpenPictureRows(ProgramFileName(name), kMaxCommandWidth)),
        samples_(static_cast<std::size_t>(reader_->Header().width) *
                 static_cast<std::size_t>(reader_->Header().Channels())) {
    if (reader_->Header().colourType == kPngPalette) highestIndex_ = HighestIndex(name);
  }
  int Width() const override { return reader_->Header().width; }
  int Height() const override { return reader_->Header().height; }

  void NextRow(std::span<std::uint16_t> depths) override {
    const PngPicture& header = reader_->Header();
    if (!reader_->NextRow(samples_)) throw std::logic_error("depth rows read past the last");
    const int channels = header.Channels();
    const bool colour = header.colourType == kPngRgb || header.colourType == kPngRgbAlpha;
    const bool alpha = header.colourType == kPngGreyAlpha || header.colourType == kPngRgbAlpha;
    const std::int64_t max = header.colourType == kPngPalette ? highestIndex_ : header.MaxValue();
    for (std::size_t x = 0; x < depths.size(); ++x) {
      const std::uint16_t* pixel = samples_.data() + x * static_cast<std::size_t>(channels);
      std::int64_t level = pixel[0];
      // `full` takes on each factor that `level` does, so there is one rounded division, at the
      // end. With a max of 255, grey 255 at alpha 128 is 255 x 128 over 255 x 255, or 128 / 255 of
      // kHsrNear.
      std::int64_t full = max;
      if (colour) {
        level = kLumaRed * level + kLumaGreen * pixel[1] + kLumaBlue * pixel[2];
        full *= kLumaScale;
      }
      if (alpha) {
        level *= pixel[channels - 1];
        full *= max;
      }
      // tRNS's colour is transparent as an alpha of 0 is: the far plane.
      if (header.TransparentColour(pixel)) level = 0;
      depths[x] = static_cast<std::uint16_t>((level * kHsrNear + full / 2) / full);
    }
  }

 private:
  // Must stay declared before samples_, whose size is worked out from this reader's header in the
  // initialiser list.
  std::unique_ptr<PictureRows> reader_;
  std::vector<std::uint16_t> samples_;
  int highestIndex_ = 1;
};

class BmpDepths final : public DepthSource {
 public:
  BmpDepths(const std::string& name, bool wholeRange) : picture_(ReadBmpPicture(name)) {
    // The index that counts as kHsrNear. If the highest index used is 15, index 3 lies a fifth of
    // the way to near; over the whole range it lies only 3 / 255 of the way.
    top_ = wholeRange ? 255
                      : std::max<int>(
                            *std::max_element(picture_.pixels.begin(), picture_.pixels.end()), 1);
  }
  int Width() const override { return picture_.width; }
  int Height() const override { return picture_.height; }

  void NextRow(std::span<std::uint16_t> depths) override {
    const auto w = static_cast<std::size_t>(picture_.width);
    const auto row = std::span(picture_.pixels).subspan(static_cast<std::size_t>(next_++) * w, w);
    for (std::size_t x = 0; x < depths.size(); ++x) {
      depths[x] = static_cast<std::uint16_t>((row[x] * kHsrNear + top_ / 2) / top_);
    }
  }

 private:
  IndexedPicture picture_;
  int top_ = 255;
  int next_ = 0;
};

}  // namespace

// Has no check for the end: the caller may ask for at most Height() rows, and the vector must hold
// width x height depths.
void MemoryDepths::NextRow(std::span<std::uint16_t> row) {
  const auto w = static_cast<std::size_t>(width_);
  const auto from = depths_.begin() + static_cast<std::ptrdiff_t>(w * next_++);
  std::copy(from, from + static_cast<std::ptrdiff_t>(w), row.begin());
}

std::unique_ptr<DepthSource> OpenDepthSource(const std::string& name) {
  if (IsProgramBmp(ProgramFileName(name))) return std::make_unique<BmpDepths>(name, false);
  return std::make_unique<PictureDepths>(name);
}

std::unique_ptr<DepthSource> OpenIndexSource(const std::string& name) {
  return std::make_unique<BmpDepths>(name, true);
}

DepthRows::DepthRows(std::unique_ptr<DepthSource> source, std::optional<PictureSize> size,
                     bool inverted)
    : source_(std::move(source)), inverted_(inverted) {
  const int sourceWidth = source_->Width();
  const int sourceHeight = source_->Height();
  width_ = size ? size->width : sourceWidth;
  height_ = size ? size->height : sourceHeight;
  above_.assign(static_cast<std::size_t>(sourceWidth), 0);
  below_.assign(static_cast<std::size_t>(sourceWidth), 0);
  left_.resize(static_cast<std::size_t>(width_));
  weight_.resize(static_cast<std::size_t>(width_));
  // Column centres mapped onto the source's, its edge columns held beyond them.
  for (int x = 0; x < width_; ++x) {
    // Two source columns stretched to four give -0.25, 0.25, 0.75 and 1.25, which the clamp turns
    // into 0, 0.25, 0.75 and 1.
    const double at = (x + 0.5) * sourceWidth / width_ - 0.5;
    const double clamped = std::clamp(at, 0.0, static_cast<double>(sourceWidth - 1));
    const int left = std::min(static_cast<int>(clamped), sourceWidth - 1);
    left_[static_cast<std::size_t>(x)] = left;
    // Capped because a weight that reached 65536 would wrap to 0 in 16 bits.
    weight_[static_cast<std::size_t>(x)] =
        static_cast<std::uint16_t>(std::min((clamped - left) * 65536.0, 65535.0));
  }
}

// The old lower row becomes the upper by a swap, without copying, and the row no longer needed is
// overwritten by the new one.
void DepthRows::Advance() {
  std::swap(above_, below_);
  source_->NextRow(below_);
  ++held_;
}

void DepthRows::Next(std::span<std::uint16_t> row) {
  const int sourceHeight = source_->Height();
  const int sourceWidth = source_->Width();
  // Four source rows shrunk to one give 1.5: top is 1, bottom is 2, and three rows are read to
  // hold that pair. Since bottom stays below the source's height, the source is never asked for a
  // row past its last.
  const double at = (next_ + 0.5) * sourceHeight / height_ - 0.5;
  const double clamped = std::clamp(at, 0.0, static_cast<double>(sourceHeight - 1));
  const int top = std::min(static_cast<int>(clamped), sourceHeight - 1);
  const int bottom = std::min(top + 1, sourceHeight - 1);
  const auto down = static_cast<std::uint32_t>(std::min((clamped - top) * 65536.0, 65535.0));
  ++next_;
  // Rows are read in turn until the lower of the two is held (with the upper just above it).
  while (held_ < bottom + 1) Advance();
  if (held_ == 1) above_ = below_;
  // At the last source row there is none below, so top and bottom are both the row in below_,
  // while above_ still holds the one before it.
  const std::vector<std::uint16_t>& upper = bottom == top ? below_ : above_;
  const bool same = width_ == sourceWidth;
  for (std::size_t x = 0; x < row.size(); ++x) {
    std::uint32_t value = 0;
    if (same && down == 0) {
      value = upper[x];
    } else {
      const auto l = static_cast<std::size_t>(left_[x]);
      const std::size_t r = std::min<std::size_t>(l + 1, static_cast<std::size_t>(sourceWidth - 1));
      const std::uint64_t across = weight_[x];
      const std::uint64_t u = upper[l] * (65536 - across) + upper[r] * across;
      const std::uint64_t b = below_[l] * (65536 - across) + below_[r] * across;
      // The weights across and down multiply to 2^32 in total, so the shift by 32 takes them out
      // again and the added half rounds to nearest. Sums of 16-bit depths stay under 2^48 and fit
      // easily.
      value = static_cast<std::uint32_t>((u * (65536 - down) + b * down + (1ULL << 31)) >> 32);
    }
    row[x] = static_cast<std::uint16_t>(inverted_ ? kHsrNear - value : value);
  }
}
