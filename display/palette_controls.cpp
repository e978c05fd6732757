#include "display/palette_controls.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "bitmap/bmp.h"
#include "bitmap/color_map.h"
#include "display/graphics.h"
#include "display/palette.h"
#include "shell/console.h"
#include "shell/random.h"
#include "shell/settings.h"

namespace {

// "R170" and the like. Built by appending: GCC 12 warns falsely about "R" + std::string.
std::string Component(char letter, int value) {
  std::string text(1, letter);
  text += std::to_string(value);
  return text;
}

constexpr char kFullBlock = static_cast<char>(219);

// What the keys do, for the presenter to show beside the picture (a window's title).
constexpr std::string_view kPaletteKeysSave =
    "0..8 random \u00B7 M map \u00B7 O file \u00B7 P map display \u00B7 any other key saves";
constexpr std::string_view kPaletteKeysClose =
    "0..8 random \u00B7 M map \u00B7 O file \u00B7 P map display \u00B7 any other key closes";
constexpr std::string_view kMapDisplayKeys = "U up \u00B7 D down \u00B7 Q back";

// Shows what the keys do while it lives; then, however it ends, the status before.
class KeysStatus {
 public:
  KeysStatus(std::string_view status, std::string_view after) : after_(after) {
    ShowScreenStatus(status);
  }
  ~KeysStatus() { ShowScreenStatus(after_); }
  KeysStatus(const KeysStatus&) = delete;
  KeysStatus& operator=(const KeysStatus&) = delete;

 private:
  std::string_view after_;
};

// The colour that cycles under the selected index of the palette map display. It starts as mid
// grey and lives for one run of the palette controls, so a second P walks on from where the
// first one stopped.
struct CyclingColour {
  std::uint8_t red = 128;
  std::uint8_t green = 128;
  std::uint8_t blue = 128;

  void Step() {
    switch (Random(3) + 1) {
      case 1:
        JitterComponent(100, red);
        break;
      case 2:
        JitterComponent(100, green);
        break;
      default:
        JitterComponent(100, blue);
        break;
    }
  }
};

void DrawMapBand() {
  const int w = (ScreenMaxX() + 1) >> 5;
  const int h = (ScreenMaxY() + 1) >> 6;
  for (int c = 0; c < 32; ++c) {
    for (int r = 0; r < 8; ++r) {
      SetSolidFill(32 * r + c);
      FillBox(w * c, h * r, w * (c + 1), h * (r + 1));
    }
  }
}

void ShowCycledColour(int index, const CyclingColour& colour) {
  if (SixteenColourScreen()) {
    if (index < 16) SetPalette16(index, (colour.red + colour.green + colour.blue) % 128);
  } else {
    SetDacColour(index, colour.red >> 2, colour.green >> 2, colour.blue >> 2);
  }
}

void ShowSelectedNumber(int index) {
  const int y = ScreenMaxY() >> 1;
  SetDrawColour((index + 127) % 256);
  DrawText(0, y, std::string(3, kFullBlock));  // clears the place of a longer number
  SetDrawColour(index);
  DrawText(0, y, std::to_string(index));
}

// Key P: the palette as a band of boxes; U and D move the selection, whose screen colour walks
// through nearby colours until Esc or Q. Only the screen changes, never OutputPalette.
void PaletteMapDisplay(CyclingColour& colour, std::string_view paletteKeys) {
  const KeysStatus status(kMapDisplayKeys, paletteKeys);
  DrawMapBand();
  int selected = 0;
  bool lastRound = false;
  while (!lastRound) {
    if (KeyPressed()) {
      switch (ReadUpperKey()) {
        case kKeyEsc:
        case 'Q':
          lastRound = true;
          break;
        case 'U':
          selected = (selected + 1) % 256;
          break;
        case 'D':
          selected = (selected + 255) % 256;
          break;
        default:
          break;
      }
    }
    CurrentSettings.StopRequested = false;
    colour.Step();
    ShowCycledColour(selected, colour);
    ShowSelectedNumber(selected);
    PauseForFrame();  // one round per frame: the flicker stays visible and the machine idle
  }
}

}  // namespace

void Beep() {
  Sound(1000, 100);
}

void PaletteControls(const ColouredPicture& picture, PaletteEnd end) {
  CyclingColour colour;
  const std::string_view keys = end == PaletteEnd::SavesFile ? kPaletteKeysSave : kPaletteKeysClose;
  const KeysStatus status(keys, {});
  Beep();
  for (;;) {
    const int key = ReadUpperKey();
    bool paletteKey = true;
    if (key >= '0' && key <= '8') {
      RandomisePalette(1 << (key - '0'));
    } else if (key == 'M') {
      LoadColorMap();
    } else if (key == 'O') {
      SetOriginalPalette(picture);
    } else if (key == 'P') {
      // Without a graphics screen there is no band to show: P then does nothing.
      if (GraphicsScreenOpen()) PaletteMapDisplay(colour, keys);
    } else {
      paletteKey = false;
    }
    Beep();
    if (!paletteKey) return;
  }
}

void ColourPicture(const ColouredPicture& picture, const ChosenColours& chosen, PaletteEnd end) {
  if (chosen) {
    chosen(picture);
  } else {
    PaletteControls(picture, end);
  }
}

void DrawFocusDots() {
  if (!GraphicsScreenOpen()) return;
  const BITMAPINFOHEADER& info = InputHeaders.info;
  const int repeat = CurrentSettings.RepeatScale;
  const int x0 = (info.biWidth >> 1) + (repeat >> 1);
  const int x1 = (info.biWidth >> 1) - (repeat >> 1);
  const int y = info.biHeight / 20;
  const int radius = info.biHeight / 20;
  SetSolidFill(15);
  FillWedge(x0, y, 80, 100, radius);
  FillWedge(x1, y, 80, 100, radius);
}

void ShowColorMapGrid(bool pauses) {
  if (!GraphicsScreenOpen()) {
    // Nothing to draw on; the map still becomes the palette, as it would with a screen.
    LoadColorMap();
    return;
  }
  const int w = (ScreenMaxX() + 1) >> 4;
  const int h = (ScreenMaxY() + 1) >> 4;

  SetTextAlign(HorizontalAlign::Centre, VerticalAlign::Centre);
  DrawText(ScreenMaxX() >> 1, ScreenMaxY() >> 1,
           std::string("Getting the Palette: ") + CurrentSettings.ColorMapName.str());
  SetTextAlign(HorizontalAlign::Left, VerticalAlign::Top);
  LoadColorMap();

  const bool numbers = CurrentSettings.VideoMode > 0;  // 320 x 200 has no room for them
  for (int c = 0; c < 16; ++c) {
    for (int r = 0; r < 16; ++r) {
      const int k = 16 * r + c;
      SetSolidFill(k);
      FillBox(w * c, h * r, w * (c + 1), h * (r + 1));
      SetDrawColour((k + 127) % 256);
      if (!numbers) continue;
      const RGBQUAD& entry = OutputPalette.at(static_cast<std::size_t>(k));
      DrawText(w * c, h * r, std::to_string(k));
      DrawText(w * c, h * r + 8, Component('R', entry.rgbRed));
      DrawText(w * c, h * r + 16, Component('G', entry.rgbGreen));
      DrawText(w * c, h * r + 24, Component('B', entry.rgbBlue));
    }
  }
  if (pauses) ReadUpperKey();
  CloseGraphicsScreen();
}
