#include "display/palette.h"

#include "display/graphics.h"
#include "shell/random.h"
#include "shell/settings.h"

Palette OutputPalette{};

namespace {

// Only the 256-colour screen takes the sources' colours, as 6-bit components.
bool ScreenTakesColours() {
  return CurrentSettings.ScreenMode == kScreenSvga256 && GraphicsScreenOpen();
}

void SetScreenColour(int index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  SetDacColour(index, red >> 2, green >> 2, blue >> 2);
}

}  // namespace

void SetOutputPaletteEntry(int index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  OutputPalette.at(static_cast<std::size_t>(index)) = RGBQUAD{blue, green, red, 0};
}

ColouredPicture ColouredPictureOf(const BITMAPINFOHEADER& info) {
  return ColouredPicture{PaletteEntryCount(info.biBitCount)};
}

void SetOriginalPalette(const ColouredPicture& picture) {
  const int count = picture.paletteEntries;
  const bool onScreen = ScreenTakesColours();
  for (int k = 0; k < count; ++k) {
    const RGBQUAD& entry = FilePalette.at(static_cast<std::size_t>(k));
    if (onScreen) SetScreenColour(k, entry.rgbRed, entry.rgbGreen, entry.rgbBlue);
    SetOutputPaletteEntry(k, entry.rgbRed, entry.rgbGreen, entry.rgbBlue);
  }
}

void JitterComponent(int n, std::uint8_t& component) {
  const int r = Random(2 * n);
  // The step n - r lies in -(n - 1) .. n; the sum is kept non-negative before it wraps.
  const int moved = (component + 256 + n - r) % 256;
  component = static_cast<std::uint8_t>(moved < 0 ? moved + 256 : moved);
}

void RandomisePalette(int n) {
  // The three start values are drawn in this order, then one step per entry: a fixed seed
  // always gives the same palette.
  auto red = static_cast<std::uint8_t>(Random(255));
  auto green = static_cast<std::uint8_t>(Random(255));
  auto blue = static_cast<std::uint8_t>(Random(255));
  const bool onScreen = ScreenTakesColours();
  for (int k = 0; k < 256; ++k) {
    switch (Random(3) + 1) {
      case 1:
        JitterComponent(n, red);
        break;
      case 2:
        JitterComponent(n, green);
        break;
      default:
        JitterComponent(n, blue);
        break;
    }
    if (onScreen) SetScreenColour(k, red, green, blue);
    SetOutputPaletteEntry(k, red, green, blue);
  }
  if (CurrentSettings.ScreenMode == kScreenSvga16) {
    // Drawn even without an open screen, so the generator moves on the same way.
    const bool open = GraphicsScreenOpen();
    for (int entry = 0; entry < 16; ++entry) {
      const int value = Random(128);
      if (open) SetPalette16(entry, value);
    }
  }
}
