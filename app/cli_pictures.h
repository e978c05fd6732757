#pragma once
// PNG pictures, and the JPEG, WebP and 24/32-bit BMP ones read into the same form, as the
// program's pictures: such an input becomes an 8-bit picture in memory, whose rows the hide reads
// as it reads a BMP file's. (PNG outputs take the rows through a PngRowSink.)
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "bitmap/png_file.h"
#include "bitmap/row_source.h"

// The luma weights of BT.601 (0.299 R + 0.587 G + 0.114 B), in thousandths, by which colour
// depth pictures give their depth.
inline constexpr std::int64_t kLumaRed = 299, kLumaGreen = 587, kLumaBlue = 114, kLumaScale = 1000;

// round(numerator / denominator), an exact half to the even neighbour; both non-negative.
std::int64_t RoundedQuotient(std::int64_t numerator, std::int64_t denominator);

// The depth of a pixel from its samples: a palette PNG's index as it is, otherwise the grey level
// (or, in colour, the luma 0.299 R + 0.587 G + 0.114 B) as round(level x depthMax / maxval), with
// the alpha taking it towards the background plane 0.
int PngDepth(const PngPicture& png, int x, int y, int depthMax);

// An 8-bit picture of the PNG's depths; its palette a grey ramp, or a palette PNG's own.
MemoryPicture DepthPicture(const PngPicture& png, int depthMax);
// An 8-bit picture of the pattern's colours as palette indexes: a palette PNG's own, grey levels as
// they are (16 bits rounded to 8), colour reduced to at most 256 colours by libimagequant. Alpha
// is laid over black.
MemoryPicture PatternPicture(const PngPicture& png);

// Whether the PNG holds colours or grey levels of its own (no palette).
bool HoldsOwnColours(const PngPicture& png);
// A pixel as 0xRRGGBB, 8 bits a channel, laid over black by its alpha; grey as three equal ones.
std::uint32_t PngRgb(const PngPicture& png, int x, int y);
// 0xRRGGBB pixels (width x height) as indexes into at most 256 colours, by libimagequant.
void QuantiseRgb(std::span<const std::uint32_t> rgb, int width, int height,
                 std::vector<std::uint8_t>& indices, Palette& palette);
