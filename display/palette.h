#pragma once
// OutputPalette and the palette sources that fill it.
#include <cstdint>

#include "bitmap/bmp.h"

extern Palette OutputPalette;

// The picture the palette keys colour: the file's own palette (key O) gives it the first
// paletteEntries colours of FilePalette.
struct ColouredPicture {
  int paletteEntries = 0;
};
// The picture of these headers: as many entries as a file of its bit count holds.
ColouredPicture ColouredPictureOf(const BITMAPINFOHEADER& info);

void SetOutputPaletteEntry(int index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
void SetOriginalPalette(const ColouredPicture& picture);
void JitterComponent(int n, std::uint8_t& component);
void RandomisePalette(int n);
