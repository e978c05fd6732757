#pragma once
// OutputPalette and the palette sources that fill it.
#include <cstdint>

#include "bitmap/bmp.h"

extern Palette OutputPalette;

void SetOutputPaletteEntry(int index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
void SetOriginalPalette();
void JitterComponent(int n, std::uint8_t& component);
void RandomisePalette(int n);
