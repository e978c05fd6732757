#pragma once
// The device's one record, shared by the files that make up the graphics device. Nothing outside
// display/graphics*.cpp includes this.
#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "display/graphics.h"

struct DacColour {
  std::uint8_t red = 0, green = 0, blue = 0;  // 6-bit components, 0..63
};

struct GraphicsDevice {
  bool open = false;
  bool sixteenColours = false;
  int width = 0;
  int height = 0;
  int aspect = 10000;
  std::vector<std::uint8_t> pixels;

  std::array<DacColour, 256> dac{};          // the colours of the 256-colour kind
  std::array<std::uint8_t, 16> palette16{};  // EGA colour values of the 16-colour kind

  int drawColour = 255;
  int fillColour = 255;
  int thickness = 1;
  int textScale = 1;
  HorizontalAlign horizontal = HorizontalAlign::Left;
  VerticalAlign vertical = VerticalAlign::Top;

  int adapter = 9;
  Presenter* presenter = nullptr;

  // Presenting: a frame is due when something changed and the time for the next one has come.
  bool changed = false;
  int writesSinceClockCheck = 0;
  std::chrono::steady_clock::time_point nextFrame{};
};

extern GraphicsDevice Device;

// A colour number as the open kind stores it: the low eight bits, or the low four.
inline std::uint8_t StoredColour(int colour) {
  return static_cast<std::uint8_t>(colour & (Device.sixteenColours ? 0x0F : 0xFF));
}

// Sets one pixel when it lies on the screen; the caller has checked that a screen is open.
inline void PlotPixel(long long x, long long y, std::uint8_t colour) {
  if (x < 0 || y < 0 || x >= Device.width || y >= Device.height) return;
  Device.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Device.width) +
                static_cast<std::size_t>(x)] = colour;
}

// Fills the rectangle with both corners included, clipped to the screen.
void FillClippedRect(long long x1, long long y1, long long x2, long long y2, std::uint8_t colour);

// Marks the picture changed and presents it when the last frame is old enough. Called at the end
// of every drawing operation but the pixel writes, which check only every few thousand calls.
void NoteDrawing();

// The 8-bit colours the screen shows now, for the presenter.
std::array<PresenterColour, 256> ShownPalette();
void LoadDefaultPalette();
