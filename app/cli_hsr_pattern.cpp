/*
 * Makes the repeating pattern, either from a picture file or as random dots, in the one HsrPattern
 * form that Row reads. LoadHsrPattern reads the file whole, scales it and, if asked, reduces it to
 * a palette, in that order. MakeDotsPattern stores only a palette and a seed, and Row works out
 * the dots when a row is wanted. ReadBmpPicture also serves callers that need a BMP's indexes as
 * they are.
 */
#include "app/cli_hsr_pattern.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "app/cli_commands.h"
#include "app/cli_files.h"
#include "app/cli_pictures.h"
#include "bitmap/picture_headers.h"
#include "bitmap/picture_limits.h"
#include "bitmap/picture_rows.h"
#include "bitmap/png_file.h"
#include "bitmap/row_source.h"
#include "shell/random.h"
#include "shell/refusal.h"

namespace {

// 8192 x 8192 pixels are just allowed. ScaledHeight clamps to this too, so its result fits an int.
constexpr std::int64_t kMaxPatternPixels = std::int64_t{1} << 26;

std::string Lower(std::string_view text) {
  std::string lower(text);
  // Taken as unsigned char because std::tolower is undefined for negative values, which a plain
  // char can hold.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// A well-mixed 64-bit value of a position (splitmix64's finaliser): dots that look random and
// are the same for the same seed, whichever thread makes the row.
std::uint64_t Mixed(std::uint64_t value) {
  // Without this addition 0 would stay 0 through the steps below. Each step can be undone, so
  // different inputs give different results; the arithmetic wraps at 64 bits by design.
  value += 0x9E3779B97F4A7C15ULL;
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
  return value ^ (value >> 31);
}

void RequireSize(const std::string& name, std::int64_t width, std::int64_t height) {
  // The sizes come in as 64-bit values so that the product can't overflow an int. Callers check
  // before they allocate the pixels.
  if (width * height > kMaxPatternPixels) {
    RefuseOperation(
        TooLargeWords(name, width, height, kMaxPatternPixels / std::max<std::int64_t>(width, 1)) +
        " (pictures read whole: patterns, BMP depth pictures)");
  }
}

// The pixels a scaled picture of this width has, the height keeping the aspect.
int ScaledHeight(int width, int height, int toWidth) {
  // 300 x 200 scaled to a width of 150 gives 100 rows; 1000 x 1 scaled to 100 would round to 0
  // rows and is held at 1.
  const double scaled = std::round(static_cast<double>(height) * toWidth / width);
  return static_cast<int>(std::clamp(scaled, 1.0, static_cast<double>(kMaxPatternPixels)));
}

std::vector<std::uint32_t> NearestScaled(std::span<const std::uint32_t> pixels, int width,
                                         int height, int toWidth, int toHeight) {
  std::vector<std::uint32_t> scaled(static_cast<std::size_t>(toWidth) *
                                    static_cast<std::size_t>(toHeight));
  for (int y = 0; y < toHeight; ++y) {
    // The source row under the middle of the target row: four rows cut to two take rows 1 and 3.
    // The result is always below `height`.
    const auto sy = static_cast<std::size_t>((2 * std::int64_t{y} + 1) * height / (2 * toHeight));
    for (int x = 0; x < toWidth; ++x) {
      const auto sx = static_cast<std::size_t>((2 * std::int64_t{x} + 1) * width / (2 * toWidth));
      scaled[static_cast<std::size_t>(y) * static_cast<std::size_t>(toWidth) +
             static_cast<std::size_t>(x)] = pixels[sy * static_cast<std::size_t>(width) + sx];
    }
  }
  return scaled;
}

// For each target position along one axis, the source positions it covers and by how much.
struct Cover {
  int first = 0;
  std::vector<double> weights;
};

std::vector<Cover> Covers(int from, int to) {
  std::vector<Cover> covers(static_cast<std::size_t>(to));
  // Five positions onto two have a step of 2.5: the first covers 0, 1 and 2 with weights 0.4, 0.4
  // and 0.2, the second covers 2, 3 and 4 with 0.2, 0.4 and 0.4. When enlarging, a target may lie
  // within a single source position, whose weight is then 1.
  const double step = static_cast<double>(from) / to;
  for (int i = 0; i < to; ++i) {
    const double start = i * step;
    const double end = start + step;
    Cover& cover = covers[static_cast<std::size_t>(i)];
    cover.first = static_cast<int>(std::floor(start));
    // The test against `from` matters when rounding puts the last end slightly past the source.
    for (int s = cover.first; s < from && s < end; ++s) {
      const double overlap = std::min<double>(end, s + 1) - std::max<double>(start, s);
      cover.weights.push_back(overlap / step);
    }
  }
  return covers;
}

// A PNG, JPEG, WebP or true-colour BMP read whole, up to the command line's widest pictures.
PngPicture ReadWidePicture(const std::string& name) {
  const std::unique_ptr<PictureRows> reader =
      OpenPictureRows(ProgramFileName(name), kMaxCommandWidth);
  PngPicture png = reader->Header();
  RequireSize(name, png.width, png.height);
  const std::size_t row =
      static_cast<std::size_t>(png.width) * static_cast<std::size_t>(png.Channels());
  png.samples.resize(row * static_cast<std::size_t>(png.height));
  for (std::size_t y = 0; y < static_cast<std::size_t>(png.height); ++y) {
    reader->NextRow(std::span(png.samples).subspan(y * row, row));
  }
  return png;
}

}  // namespace

std::optional<DotsChoice> ParseDots(std::string_view text) {
  const std::string lower = Lower(text);
  if (lower == "dots") return DotsChoice{};
  // No value means the text isn't a valid request for dots, which covers a file name as well as
  // "dots:1" or "dots:300".
  if (lower.rfind("dots:", 0) != 0) return std::nullopt;
  const std::string_view rest = std::string_view(lower).substr(5);
  if (rest == "grey" || rest == "gray") return DotsChoice{256, true};
  int colours = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), colours);
  // The end is compared so that trailing text is turned down: "dots:16x" reads as 16 but stops
  // before the x.
  if (error != std::errc() || end != rest.data() + rest.size() || colours < 2 || colours > 256) {
    return std::nullopt;
  }
  return DotsChoice{colours, false};
}

// The span points into this pattern or into `scratch`, so it holds only until either changes.
// Threads that make rows at once each need a scratch of their own.
std::span<const std::uint32_t> HsrPattern::Row(int y, std::vector<std::uint32_t>& scratch) const {
  const auto w = static_cast<std::size_t>(width);
  if (!dots) {
    const auto row = static_cast<std::size_t>(y % height);
    return std::span(colours).subspan(row * w, w);
  }
  scratch.resize(w);
  const auto count = static_cast<std::uint64_t>(dots->colours);
  // The row number is mixed before the column is added; otherwise neighbouring rows could share
  // long runs of inputs and show shifted copies of each other.
  const std::uint64_t rowKey = Mixed(dotsSeed ^ (static_cast<std::uint64_t>(y) << 32));
  for (std::size_t x = 0; x < w; ++x) {
    // The high bits, scaled: as even as a remainder without its bias.
    const std::uint64_t bits = Mixed(rowKey + x) >> 32;
    // For 16 colours, bits of 0x80000000 give 8 and the highest value gives 15, so the result
    // stays below count.
    scratch[x] = static_cast<std::uint32_t>((bits * count) >> 32);
  }
  return scratch;
}

std::vector<std::uint32_t> AreaScaled(std::span<const std::uint32_t> rgb, int width, int height,
                                      int toWidth, int toHeight) {
  const std::vector<Cover> across = Covers(width, toWidth);
  const std::vector<Cover> down = Covers(height, toHeight);
  // Across first, each channel in doubles, then down.
  const auto tw = static_cast<std::size_t>(toWidth);
  // Holds the source's height at the target's width. Values stay unrounded until the second pass,
  // so each channel is rounded only once.
  std::vector<double> rows(static_cast<std::size_t>(height) * tw * 3);
  for (int y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < tw; ++x) {
      const Cover& cover = across[x];
      double sums[3] = {0, 0, 0};
      for (std::size_t k = 0; k < cover.weights.size(); ++k) {
        const std::uint32_t pixel =
            rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(cover.first) + k];
        for (int c = 0; c < 3; ++c) sums[c] += cover.weights[k] * ((pixel >> (16 - 8 * c)) & 255);
      }
      for (int c = 0; c < 3; ++c) rows[(static_cast<std::size_t>(y) * tw + x) * 3 + c] = sums[c];
    }
  }
  std::vector<std::uint32_t> scaled(tw * static_cast<std::size_t>(toHeight));
  for (std::size_t y = 0; y < static_cast<std::size_t>(toHeight); ++y) {
    const Cover& cover = down[y];
    for (std::size_t x = 0; x < tw; ++x) {
      std::uint32_t pixel = 0;
      for (int c = 0; c < 3; ++c) {
        double sum = 0;
        for (std::size_t k = 0; k < cover.weights.size(); ++k) {
          sum += cover.weights[k] *
                 rows[((static_cast<std::size_t>(cover.first) + k) * tw + x) * 3 + c];
        }
        // Half black and half white sum to 127.5, which rounds to 128. The clamp keeps a sum that
        // strays past 255 from spilling into the next channel.
        const auto level = static_cast<std::uint32_t>(std::clamp(std::lround(sum), 0L, 255L));
        pixel |= level << (16 - 8 * c);
      }
      scaled[y * tw + x] = pixel;
    }
  }
  return scaled;
}

IndexedPicture ReadBmpPicture(const std::string& name) {
  BinaryFile file;
  file.OpenRead(ProgramFileName(name));
  BmpHeaders headers;
  headers = ReadPictureHeaders({file, name, headers}, PictureUse::Hide);
  IndexedPicture picture;
  picture.width = headers.info.biWidth;
  picture.height = headers.info.biHeight;
  picture.bitCount = headers.info.biBitCount;
  RequireSize(name, picture.width, picture.height);
  FileRows rows(file, headers);
  rows.ReadPalette();
  // Copied straight after ReadPalette, which leaves its result in FilePalette and not in `rows`;
  // NextRow likewise leaves each row in RowBuffer.
  picture.palette = FilePalette;
  picture.paletteEntries = PaletteEntryCount(picture.bitCount);
  // Goes back to the first row after the palette has been read; the loop below counts on starting
  // there.
  rows.Rewind();
  const auto w = static_cast<std::size_t>(picture.width);
  picture.pixels.assign(w * static_cast<std::size_t>(picture.height), 0);
  for (int fromBottom = 0; fromBottom < picture.height; ++fromBottom) {
    rows.NextRow();
    // The file's rows come from the bottom: of three, the first read goes to row 2.
    const auto top = static_cast<std::size_t>(picture.height - 1 - fromBottom);
    std::copy_n(RowBuffer.begin(), w,
                picture.pixels.begin() + static_cast<std::ptrdiff_t>(top * w));
  }
  file.Close();
  return picture;
}

HsrPattern LoadHsrPattern(const std::string& name, int width, bool indexed) {
  HsrPattern pattern;
  if (!IsProgramBmp(ProgramFileName(name))) {
    const PngPicture png = ReadWidePicture(name);
    pattern.width = png.width;
    pattern.height = png.height;
    pattern.colours.resize(static_cast<std::size_t>(png.width) *
                           static_cast<std::size_t>(png.height));
    pattern.trueColour = HoldsOwnColours(png);
    for (int y = 0; y < png.height; ++y) {
      for (int x = 0; x < png.width; ++x) {
        // A picture without colours of its own keeps each pixel's first sample, to be looked up in
        // the palette copied below.
        pattern.colours[static_cast<std::size_t>(y) * static_cast<std::size_t>(png.width) +
                        static_cast<std::size_t>(x)] =
            pattern.trueColour ? PngRgb(png, x, y) : png.Sample(x, y, 0);
      }
    }
    pattern.palette = png.palette;
    pattern.paletteEntries = png.paletteEntries;
  } else {
    const IndexedPicture bmp = ReadBmpPicture(name);
    pattern.width = bmp.width;
    pattern.height = bmp.height;
    pattern.colours.assign(bmp.pixels.begin(), bmp.pixels.end());
    pattern.palette = bmp.palette;
    pattern.paletteEntries = bmp.paletteEntries;
  }
  if (width > 0 && width != pattern.width) {
    const int height = ScaledHeight(pattern.width, pattern.height, width);
    RequireSize(name, width, height);
    // Colours can be averaged but indexes can't, as the mean of two indexes may name an unrelated
    // colour. The pattern's width and height are replaced only afterwards, since the scalers still
    // need the old ones.
    pattern.colours =
        pattern.trueColour
            ? AreaScaled(pattern.colours, pattern.width, pattern.height, width, height)
            : NearestScaled(pattern.colours, pattern.width, pattern.height, width, height);
    pattern.width = width;
    pattern.height = height;
  }
  // Reduced after scaling, so that the averaging works on full colours and the palette is chosen
  // from the pixels that are really used.
  if (indexed && pattern.trueColour) {
    std::vector<std::uint8_t> indices;
    QuantiseRgb(pattern.colours, pattern.width, pattern.height, indices, pattern.palette);
    pattern.colours.assign(indices.begin(), indices.end());
    pattern.trueColour = false;
    pattern.paletteEntries = kPaletteEntries;
  }
  return pattern;
}

HsrPattern MakeDotsPattern(const DotsChoice& choice, int width, std::uint64_t seed) {
  HsrPattern pattern;
  pattern.width = std::max(width, 1);
  // A placeholder: Row makes dots for each y without looking at the height, and `colours` stays
  // empty.
  pattern.height = 1;
  pattern.dots = choice;
  pattern.dotsSeed = seed;
  pattern.paletteEntries = kPaletteEntries;
  for (int k = 0; k < choice.colours; ++k) {
    RGBQUAD& entry = pattern.palette.at(static_cast<std::size_t>(k));
    if (choice.grey || choice.colours == 2) {
      // Two colours give 0 and 255, black and white; 256 greys give level k for entry k. There
      // must be at least two colours, or this divides by zero.
      const auto level = static_cast<std::uint8_t>(k * 255 / (choice.colours - 1));
      entry = RGBQUAD{level, level, level, 0};
    } else {
      // Three draws for each colour, in this order; changing the order or number gives other
      // colours for the same seed. Greys and two-colour dots draw none.
      entry.rgbRed = static_cast<std::uint8_t>(Random(256));
      entry.rgbGreen = static_cast<std::uint8_t>(Random(256));
      entry.rgbBlue = static_cast<std::uint8_t>(Random(256));
    }
  }
  return pattern;
}
