/*
 * Converts decoded pictures into 8-bit indexed ones, either as depths or as pattern colours.
 * DepthPicture asks PngDepth for each pixel, while PatternPicture keeps palette indexes, turns
 * grey levels into indexes of a grey ramp, or sends colour through libimagequant. QuantiseRgb
 * leads packed pixels to that same quantiser. Scaling is done in 64-bit integers and rounded once,
 * by RoundedQuotient, so results do not depend on floating point.
 */
#include "app/cli_pictures.h"

#include <dlfcn.h>
#include <libimagequant.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "bitmap/bmp.h"
#include "shell/refusal.h"

namespace {

bool HasAlpha(const PngPicture& png) {
  return png.colourType == kPngGreyAlpha || png.colourType == kPngRgbAlpha;
}

bool InColour(const PngPicture& png) {
  return png.colourType == kPngRgb || png.colourType == kPngRgbAlpha;
}

// Spreads the levels evenly over 0 to 255: 4 levels give 0, 85, 170 and 255. Entries past the last
// level stay black, and the lower bound on top avoids dividing by 0 for a single level.
Palette GreyRamp(int levels) {
  Palette palette{};
  const int top = std::max(levels - 1, 1);
  for (int k = 0; k < levels && k < kPaletteEntries; ++k) {
    const auto grey = static_cast<std::uint8_t>(RoundedQuotient(std::int64_t{k} * 255, top));
    palette.at(static_cast<std::size_t>(k)) = RGBQUAD{grey, grey, grey, 0};
  }
  return palette;
}

// A pixel's channel as 8 bits, laid over black by its alpha.
std::uint8_t Component8(const PngPicture& png, int x, int y, int channel) {
  // Scale and alpha go into one fraction, so rounding happens once: an 8-bit 200 under alpha 128
  // is 200 x 128 / 255 = 100.4, giving 100. With 16-bit samples the numerator passes 10^12, hence
  // 64 bits.
  const std::int64_t max = png.MaxValue();
  std::int64_t numerator = std::int64_t{png.Sample(x, y, channel)} * 255;
  std::int64_t denominator = max;
  if (HasAlpha(png)) {
    numerator *= png.Sample(x, y, png.Channels() - 1);
    denominator *= max;
  }
  return static_cast<std::uint8_t>(RoundedQuotient(numerator, denominator));
}

// One overload for each handle type lets a single deleter serve all three pointers.
struct QuantiserFree {
  void operator()(liq_attr* attr) const { liq_attr_destroy(attr); }
  void operator()(liq_image* image) const { liq_image_destroy(image); }
  void operator()(liq_result* result) const { liq_result_destroy(result); }
};

// Members are destroyed in reverse order, so the result and the image go before the attributes
// they were made with.
struct QuantiserParts {
  std::unique_ptr<liq_attr, QuantiserFree> attr;
  std::unique_ptr<liq_image, QuantiserFree> image;
  std::unique_ptr<liq_result, QuantiserFree> result;
};

// libimagequant spreads its work over OpenMP threads, as many as there are cores. For the
// patterns the command line reduces one thread is as quick, and runs side by side (xargs -P)
// then do not each take every core and slow one another down; the result is the same. The
// user's OMP_NUM_THREADS is kept. The runtime is the one libimagequant brought in, found in the
// process: the setting holds for the calling thread, read by the library's parallel loops.
void OneQuantiserThread() {
  if (std::getenv("OMP_NUM_THREADS") != nullptr) return;
  using SetThreads = void (*)(int);
  // dlsym gives null when no OpenMP runtime is loaded, and the threading is then left as it is.
  if (const auto set = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"))) {
    set(1);
  }
}

// Colour pixels (RGBA, alpha 255) as indexes into at most 256 colours.
void Quantise(const std::vector<std::uint8_t>& rgba, int width, int height,
              std::vector<std::uint8_t>& indices, Palette& palette) {
  // Must come before the library's parallel loops run, or they would start with the default number
  // of threads.
  OneQuantiserThread();
  QuantiserParts parts;
  parts.attr.reset(liq_attr_create());
  if (!parts.attr || liq_set_max_colors(parts.attr.get(), kPaletteEntries) != LIQ_OK) {
    RefuseOperation("the colour quantiser could not be set up");
  }
  // The image refers to the caller's pixels without copying them, so rgba has to outlive it. Gamma
  // 0 selects the library's default.
  parts.image.reset(liq_image_create_rgba(parts.attr.get(), rgba.data(), width, height, 0));
  liq_result* result = nullptr;
  if (!parts.image || liq_image_quantize(parts.image.get(), parts.attr.get(), &result) != LIQ_OK) {
    RefuseOperation("the pattern's colours could not be reduced to 256");
  }
  parts.result.reset(result);
  indices.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  if (liq_write_remapped_image(parts.result.get(), parts.image.get(), indices.data(),
                               indices.size()) != LIQ_OK) {
    RefuseOperation("the pattern's colours could not be reduced to 256");
  }
  // Read after the remapping, which may still refine the palette. The pointer belongs to the
  // result and must not be freed here.
  const liq_palette* colours = liq_get_palette(parts.result.get());
  palette = Palette{};
  // The quantiser may need fewer colours than allowed; the entries left over stay black.
  for (unsigned k = 0; k < colours->count && k < palette.size(); ++k) {
    const liq_color& c = colours->entries[k];
    palette.at(k) = RGBQUAD{c.b, c.g, c.r, 0};
  }
}

}  // namespace

// 5 / 2 leaves an exact half over the even 2 and stays 2; 7 / 2 leaves one over the odd 3 and
// becomes 4. A denominator of 0 or less gives 0 instead of a division fault.
std::int64_t RoundedQuotient(std::int64_t numerator, std::int64_t denominator) {
  if (denominator <= 0) return 0;
  const std::int64_t quotient = numerator / denominator;
  const std::int64_t twiceRemainder = 2 * (numerator % denominator);
  if (twiceRemainder > denominator || (twiceRemainder == denominator && quotient % 2 == 1)) {
    return quotient + 1;
  }
  return quotient;
}

// level and full grow by the same factors, so their ratio stays the pixel's brightness and one
// division at the end rounds it. For 8-bit RGB 100, 150, 200 and depthMax 255, level is 140750 and
// full 255000, which gives 140.75 and so 141.
int PngDepth(const PngPicture& png, int x, int y, int depthMax) {
  if (png.colourType == kPngPalette) return png.Sample(x, y, 0);
  const std::int64_t max = png.MaxValue();
  std::int64_t level = png.Sample(x, y, 0);
  std::int64_t full = max;
  if (InColour(png)) {
    level = kLumaRed * level + kLumaGreen * png.Sample(x, y, 1) + kLumaBlue * png.Sample(x, y, 2);
    full *= kLumaScale;
  }
  if (HasAlpha(png)) {
    level *= png.Sample(x, y, png.Channels() - 1);
    full *= max;
  }
  // tRNS's colour is transparent as an alpha of 0 is: the background plane.
  if (png.transparency.hasTransparentColour) {
    // Samples are interleaved, so a pixel's first one lies at its row-major position times the
    // channel count.
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(png.width) +
                            static_cast<std::size_t>(x)) *
                           static_cast<std::size_t>(png.Channels());
    if (png.TransparentColour(&png.samples.at(at))) level = 0;
  }
  return static_cast<int>(RoundedQuotient(level * depthMax, full));
}

// Each depth is cast to a byte, so depthMax must not exceed 255. It has no effect on a palette
// PNG, whose indexes pass through unscaled with their own palette.
MemoryPicture DepthPicture(const PngPicture& png, int depthMax) {
  std::vector<std::uint8_t> depths(static_cast<std::size_t>(png.width) *
                                   static_cast<std::size_t>(png.height));
  for (int y = 0; y < png.height; ++y) {
    for (int x = 0; x < png.width; ++x) {
      depths[static_cast<std::size_t>(y) * static_cast<std::size_t>(png.width) +
             static_cast<std::size_t>(x)] =
          static_cast<std::uint8_t>(PngDepth(png, x, y, depthMax));
    }
  }
  const Palette palette = png.colourType == kPngPalette ? png.palette : GreyRamp(kPaletteEntries);
  return MakeMemoryPicture(png.width, png.height, std::move(depths), palette);
}

MemoryPicture PatternPicture(const PngPicture& png) {
  const std::size_t pixels =
      static_cast<std::size_t>(png.width) * static_cast<std::size_t>(png.height);
  std::vector<std::uint8_t> indices(pixels);
  Palette palette{};
  if (png.colourType == kPngPalette) {
    // A palette picture has one sample for each pixel, so samples and pixels share the same
    // numbering.
    for (std::size_t i = 0; i < pixels; ++i) indices[i] = static_cast<std::uint8_t>(png.samples[i]);
    palette = png.palette;
  } else if (!InColour(png)) {
    // Grey levels are palette indexes; a depth of 16 bits, or grey laid over black, in 8 bits.
    const bool asIs = png.bitDepth <= 8 && !HasAlpha(png);
    for (int y = 0; y < png.height; ++y) {
      for (int x = 0; x < png.width; ++x) {
        indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(png.width) +
                static_cast<std::size_t>(x)] =
            asIs ? static_cast<std::uint8_t>(png.Sample(x, y, 0)) : Component8(png, x, y, 0);
      }
    }
    // The ramp must match the indexes: 4-bit grey keeps levels 0 to 15 and gets 16 entries, so
    // index 5 shows as grey 85, while levels rounded to 8 bits need the full ramp.
    palette = GreyRamp(asIs ? png.MaxValue() + 1 : kPaletteEntries);
  } else {
    std::vector<std::uint8_t> rgba(pixels * 4);
    for (int y = 0; y < png.height; ++y) {
      for (int x = 0; x < png.width; ++x) {
        const std::size_t at =
            4 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(png.width) +
                 static_cast<std::size_t>(x));
        for (int c = 0; c < 3; ++c)
          rgba[at + static_cast<std::size_t>(c)] = Component8(png, x, y, c);
        // Component8 has already laid the colour over black, so the pixel goes to the quantiser
        // opaque; passing the alpha on would apply it twice.
        rgba[at + 3] = 255;
      }
    }
    Quantise(rgba, png.width, png.height, indices, palette);
  }
  return MakeMemoryPicture(png.width, png.height, std::move(indices), palette);
}

bool HoldsOwnColours(const PngPicture& png) {
  return png.colourType != kPngPalette;
}

// For pictures that HoldsOwnColours accepts: a palette PNG would take the grey branch and yield a
// shade made from its index, not its colour.
std::uint32_t PngRgb(const PngPicture& png, int x, int y) {
  if (!InColour(png)) {
    const std::uint32_t grey = Component8(png, x, y, 0);
    return grey << 16 | grey << 8 | grey;
  }
  return std::uint32_t{Component8(png, x, y, 0)} << 16 |
         std::uint32_t{Component8(png, x, y, 1)} << 8 | Component8(png, x, y, 2);
}

// rgb must hold width x height pixels, row by row. 0x336699 unpacks to the bytes 0x33, 0x66, 0x99,
// 255, the order libimagequant reads; Quantise then replaces whatever indices and palette held.
void QuantiseRgb(std::span<const std::uint32_t> rgb, int width, int height,
                 std::vector<std::uint8_t>& indices, Palette& palette) {
  std::vector<std::uint8_t> rgba(rgb.size() * 4);
  for (std::size_t i = 0; i < rgb.size(); ++i) {
    rgba[4 * i] = static_cast<std::uint8_t>(rgb[i] >> 16);
    rgba[4 * i + 1] = static_cast<std::uint8_t>(rgb[i] >> 8);
    rgba[4 * i + 2] = static_cast<std::uint8_t>(rgb[i]);
    rgba[4 * i + 3] = 255;
  }
  Quantise(rgba, width, height, indices, palette);
}
