// Text in the built-in font, scaled by whole pixels.
#include "display/font8x8.h"
#include "display/graphics_state.h"

void DrawText(int x, int y, std::string_view text) {
  if (!Device.open) return;
  const long long scale = Device.textScale;
  const long long size = 8 * scale;
  const long long width = size * static_cast<long long>(text.size());
  long long left = x, top = y;
  if (Device.horizontal == HorizontalAlign::Centre) left -= width / 2;
  if (Device.vertical == VerticalAlign::Centre) top -= size / 2;

  if (top >= 0 && top + size <= Device.height) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const long long glyphLeft = left + static_cast<long long>(i) * size;
      // A glyph that does not fit wholly on the screen is left out, not cut.
      if (glyphLeft < 0 || glyphLeft + size > Device.width) continue;
      const auto& rows = GlyphRows(static_cast<unsigned char>(text[i]));
      for (long long row = 0; row < 8; ++row) {
        const std::uint8_t bits = rows[static_cast<std::size_t>(row)];
        for (long long column = 0; column < 8; ++column) {
          if ((bits & (0x80 >> column)) == 0) continue;
          const long long px = glyphLeft + column * scale, py = top + row * scale;
          FillClippedRect(px, py, px + scale - 1, py + scale - 1, Device.drawColour);
        }
      }
    }
  }
  NoteDrawing();
}
