#pragma once
// The graphics device: an indexed framebuffer in one of the modes of the two SVGA drivers, with
// the drawing operations the program uses. Every call while no screen is open does nothing (reads
// give 0). The picture reaches the user through a Presenter.
#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/presenter.h"

struct VideoModeInfo {
  int width = 0;
  int height = 0;
  int aspect = 10000;  // vertical radius = radius * aspect / 10000
};

inline constexpr int kVideoModeCount = 7;
// The mode table of a driver (kScreenSvga256 or kScreenSvga16) as the device knows it.
const VideoModeInfo& ModeInfo(bool sixteenColours, int mode);

enum class HorizontalAlign { Left, Centre };
enum class VerticalAlign { Top, Centre };

int DetectAdapter();                // 9 (VGA) on this platform
void SetDetectedAdapter(int code);  // tests: pretend another adapter

// Reads the driver file "<driver>.BGI" from the current directory; a missing or malformed file,
// or a mode the driver does not have, leaves no screen open.
void OpenGraphicsScreen(std::string_view driver, int mode);
void CloseGraphicsScreen();
bool GraphicsScreenOpen();
bool SixteenColourScreen();  // the open screen is of the 16-colour kind

void ClearScreen();
int ScreenMaxX();
int ScreenMaxY();
void SetDrawColour(int colour);
void SetLineThickness(int thickness);  // 1 or 3
void SetSolidFill(int colour);
void DrawBox(int x1, int y1, int x2, int y2);
void DrawCircle(int x, int y, int radius);
void FillBox(int x1, int y1, int x2, int y2);
void FillDisc(int x, int y, int radiusX, int radiusY);
void FillWedge(int x, int y, int startAngle, int endAngle, int radius);
void SetTextScale(int scale);
void SetTextAlign(HorizontalAlign horizontal, VerticalAlign vertical);
int TextLineHeight(std::string_view text);
void DrawText(int x, int y, std::string_view text);
int ReadPixel(int x, int y);
void WritePixel(int x, int y, int colour);
// The same as WritePixel for x, x + 1, ... in turn, one colour each.
void WritePixelRow(int x, int y, std::span<const std::uint8_t> colours);
void SetDacColour(int index, int red, int green, int blue);  // 6-bit components
void SetPalette16(int entry, int value);                     // EGA colour value

// The platform side.
void InstallPresenter(Presenter* presenter);
void PresentFrame();  // show what is drawn now (before a key wait, on close)
void WaitForFrame();  // pause until the presenter's next frame
// What the keys do while the screen waits for them, for the presenter to show beside the
// picture (see Presenter::SetStatus); empty when it waits for none.
void ShowScreenStatus(std::string_view status);

// Inspection, for tests and tools.
std::span<const std::uint8_t> Framebuffer();
PresenterColour ScreenColour(int index);  // 8-bit colour the screen shows for an index now
int DrawColour();
// Closed, adapter 9, the steady clock; nothing installed but the presenter.
void ResetGraphicsDevice();

// Tests: the clock that paces the frames (nullptr: the steady clock).
using GraphicsClock = std::chrono::steady_clock::time_point (*)();
void SetGraphicsClock(GraphicsClock clock);
