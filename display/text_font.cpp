/*
 * Builds the text screen's font once, on first use, from the 8 x 8 glyphs.
 */
#include "display/text_font.h"

#include "display/font8x8.h"

namespace {

TextFont MakeTextModeFont() {
  TextFont font{};
  for (int code = 0; code < 256; ++code) {
    const auto& rows = GlyphRows(static_cast<unsigned char>(code));
    for (int line = 0; line < kGlyphHeight; ++line) font[code][line] = rows[line / 2];
  }
  return font;
}

}  // namespace

const TextFont& TextModeFont() {
  static const TextFont font = MakeTextModeFont();
  return font;
}
