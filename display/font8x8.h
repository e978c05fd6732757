#pragma once
// The device's built-in 8 x 8 font: printable ASCII (32..126) and the full block (219).
#include <array>
#include <cstdint>

// Eight rows from the top, the leftmost pixel in the highest bit. Codes without a glyph are blank.
const std::array<std::uint8_t, 8>& GlyphRows(unsigned char code);
bool HasGlyph(unsigned char code);
