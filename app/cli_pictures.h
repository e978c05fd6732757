#pragma once
// PNG pictures into the program, which reads 8-bit BMP files: a PNG input becomes a temporary
// BMP that the program reads as it reads any. (PNG outputs take the rows through a PngRowSink.)
#include <cstdint>
#include <string>

#include "bitmap/png_file.h"

// round(numerator / denominator), an exact half to the even neighbour; both non-negative.
std::int64_t RoundedQuotient(std::int64_t numerator, std::int64_t denominator);

// The depth of a pixel from its samples: a palette PNG's index as it is, otherwise the grey level
// (or, in colour, the luma 0.299 R + 0.587 G + 0.114 B) as round(level x depthMax / maxval), with
// the alpha taking it towards the background plane 0.
int PngDepth(const PngPicture& png, int x, int y, int depthMax);

// An 8-bit BMP of the picture's depths; its palette a grey ramp, or a palette PNG's own.
void WriteDepthBmp(const PngPicture& png, int depthMax, const std::string& bmpName);
// An 8-bit BMP of the pattern's colours as palette indexes: a palette PNG's own, grey levels as
// they are (16 bits rounded to 8), colour reduced to at most 256 colours by libimagequant. Alpha
// is laid over black.
void WritePatternBmp(const PngPicture& png, const std::string& bmpName);
