#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "bitmap/bmp.h"
#include "bitmap/row_reader.h"
#include "display/graphics.h"
#include "engine/hide.h"
#include "shell/settings.h"

int CaptionScale(int videoMode) {
  switch (videoMode) {
    case 1:
    case 2:
    case 3:
    case 5:
      return 4;
    case 4:
    case 6:
      return 5;
    default:
      return 2;
  }
}

void DrawCaption() {
  SetDrawColour(kCaptionColour);
  SetTextScale(CaptionScale(CurrentSettings.VideoMode));
  SetTextAlign(HorizontalAlign::Left, VerticalAlign::Top);
  const int height = InputHeaders.info.biHeight;
  DrawText(0, height - height / 11, kCaptionText);
}

void StampCaption(int row, int width) {
  // Where the screen holds no pixel of the row (no screen, or beyond its edges) the computed
  // pixels are kept.
  if (!GraphicsScreenOpen() || row < 0 || row > ScreenMaxY()) {
    DrawCaption();
    return;
  }
  const int visible = std::min(width, ScreenMaxX() + 1);

  // The caption is found on a blanked row, so that a 16-colour screen, which keeps only the low
  // four bits of each pixel, still gives the file the row's own 8-bit values and the caption's
  // colour; on the 256-colour screen this is exactly the row read back after the caption.
  static const std::array<std::uint8_t, kRowBufferSize> blank{};
  const auto shown = static_cast<std::size_t>(visible);
  WritePixelRow(0, row, std::span(blank).first(shown));
  DrawCaption();
  for (std::size_t x = 0; x < shown; ++x) {
    if (ReadPixel(static_cast<int>(x), row) != 0) RowBuffer.at(x) = kCaptionColour;
  }
  WritePixelRow(0, row, std::span(RowBuffer).first(shown));
}
