// The device's record, opening and closing, the pixel operations and the pacing of frames.
#include <algorithm>
#include <cstring>

#include "display/driver_file.h"
#include "display/graphics_state.h"
#include "shell/console.h"

GraphicsDevice Device;

namespace {

constexpr std::array<VideoModeInfo, kVideoModeCount> kModes256 = {{{320, 200, 8600},
                                                                   {640, 400, 9500},
                                                                   {640, 480, 11100},
                                                                   {800, 600, 10000},
                                                                   {1024, 768, 10000},
                                                                   {640, 350, 9500},
                                                                   {1280, 1024, 10000}}};
constexpr std::array<VideoModeInfo, kVideoModeCount> kModes16 = {{{320, 200, 8600},
                                                                  {640, 200, 4500},
                                                                  {640, 350, 7750},
                                                                  {640, 480, 10000},
                                                                  {800, 600, 10000},
                                                                  {1024, 768, 10000},
                                                                  {1280, 1024, 10000}}};
constexpr VideoModeInfo kNoMode{0, 0, 10000};

constexpr auto kFrameInterval = std::chrono::milliseconds(16);
constexpr int kPresentShare = 8;  // frames wait at least 8 times as long as presenting took
// Reading the clock costs far more than a pixel, so pixel writes look at it only this often.
constexpr int kWritesPerClockCheck = 4096;
constexpr int kMaxTextScale = 1 << 20;  // 8 x scale still fits an int; such glyphs never fit

GraphicsClock clockHook = nullptr;

std::chrono::steady_clock::time_point Now() {
  return clockHook ? clockHook() : std::chrono::steady_clock::now();
}

void ShowFrame() {
  Device.changed = false;
  Device.writesSinceClockCheck = 0;
  if (!Device.presenter) return;
  const auto start = Now();
  Device.presenter->Present(Device.pixels, Device.width, Device.height, ShownPalette());
  const auto end = Now();
  // A slow display (a software X server, a terminal far away) must not slow the drawing down
  // much: the next frame waits until presenting has taken only a small share of the time.
  Device.nextFrame = end + std::max<std::chrono::steady_clock::duration>(
                               kFrameInterval, kPresentShare * (end - start));
}

void ShowFrameIfDue() {
  Device.writesSinceClockCheck = 0;
  if (Device.presenter && Now() >= Device.nextFrame) ShowFrame();
}

}  // namespace

const VideoModeInfo& ModeInfo(bool sixteenColours, int mode) {
  if (mode < 0 || mode >= kVideoModeCount) return kNoMode;
  const auto& table = sixteenColours ? kModes16 : kModes256;
  return table.at(static_cast<std::size_t>(mode));
}

int DetectAdapter() {
  return Device.adapter;
}
void SetDetectedAdapter(int code) {
  Device.adapter = code;
}

void OpenGraphicsScreen(std::string_view driver, int mode) {
  if (Device.open) CloseGraphicsScreen();
  if (mode < 0 || mode >= kVideoModeCount) return;
  const auto description = ReadDriverFile(driver);
  if (!description || !description->hasMode.at(static_cast<std::size_t>(mode))) return;

  const bool sixteen = description->colours == 16;
  const VideoModeInfo& info = ModeInfo(sixteen, mode);
  Device.open = true;
  Device.sixteenColours = sixteen;
  Device.width = info.width;
  Device.height = info.height;
  Device.aspect = info.aspect;
  Device.pixels.assign(static_cast<std::size_t>(info.width) * info.height, 0);
  LoadDefaultPalette();
  Device.drawColour = sixteen ? 15 : 255;
  Device.fillColour = Device.drawColour;
  Device.thickness = 1;
  Device.textScale = 1;
  Device.horizontal = HorizontalAlign::Left;
  Device.vertical = VerticalAlign::Top;
  if (Device.presenter) Device.presenter->Open(info.width, info.height);
  // The black of the opening goes out with the first drawing a frame's time later, or when the
  // program waits, whichever comes first: a presenter may take what it needs for the screen's
  // frames meanwhile, instead of the program waiting for it now.
  Device.changed = true;
  Device.nextFrame = Now() + kFrameInterval;
}

void CloseGraphicsScreen() {
  if (!Device.open) return;
  // What was drawn since the last frame is shown before the screen goes; a frame that is
  // already shown is not handed over again.
  PresentFrame();
  if (Device.presenter) Device.presenter->Close();
  Device.open = false;
  Device.pixels.clear();
  Device.width = Device.height = 0;
}

bool GraphicsScreenOpen() {
  return Device.open;
}
bool SixteenColourScreen() {
  return Device.open && Device.sixteenColours;
}

void ClearScreen() {
  if (!Device.open) return;
  std::fill(Device.pixels.begin(), Device.pixels.end(), std::uint8_t{0});
  NoteDrawing();
}

int ScreenMaxX() {
  return Device.open ? Device.width - 1 : 0;
}
int ScreenMaxY() {
  return Device.open ? Device.height - 1 : 0;
}

void SetDrawColour(int colour) {
  if (Device.open) Device.drawColour = StoredColour(colour);
}

void SetLineThickness(int thickness) {
  // Only the two widths the drivers draw; anything else keeps the width in use.
  if (Device.open && (thickness == 1 || thickness == 3)) Device.thickness = thickness;
}

void SetSolidFill(int colour) {
  if (Device.open) Device.fillColour = StoredColour(colour);
}

void SetTextScale(int scale) {
  if (Device.open && scale >= 1) Device.textScale = std::min(scale, kMaxTextScale);
}

void SetTextAlign(HorizontalAlign horizontal, VerticalAlign vertical) {
  if (!Device.open) return;
  Device.horizontal = horizontal;
  Device.vertical = vertical;
}

int TextLineHeight(std::string_view) {
  return Device.open ? 8 * Device.textScale : 0;
}

int ReadPixel(int x, int y) {
  if (!Device.open || x < 0 || y < 0 || x >= Device.width || y >= Device.height) return 0;
  return Device.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Device.width) +
                       static_cast<std::size_t>(x)];
}

void WritePixel(int x, int y, int colour) {
  if (!Device.open) return;
  PlotPixel(x, y, StoredColour(colour));
  Device.changed = true;
  if (++Device.writesSinceClockCheck >= kWritesPerClockCheck) ShowFrameIfDue();
}

void WritePixelRow(int x, int y, std::span<const std::uint8_t> colours) {
  if (!Device.open || colours.empty()) return;
  Device.changed = true;
  const long long first = std::max<long long>(x, 0);
  const long long last = std::min<long long>(x + static_cast<long long>(colours.size()),
                                             Device.width);  // one past the last on screen
  if (y >= 0 && y < Device.height && first < last) {
    std::uint8_t* target =
        &Device.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Device.width) +
                       static_cast<std::size_t>(first)];
    const auto from = colours.begin() + (first - x);
    const auto count = static_cast<std::ptrdiff_t>(last - first);
    if (Device.sixteenColours) {
      std::transform(from, from + count, target,
                     [](std::uint8_t colour) { return static_cast<std::uint8_t>(colour & 0x0F); });
    } else {
      std::copy_n(from, count, target);
    }
  }
  Device.writesSinceClockCheck += static_cast<int>(std::min<std::size_t>(colours.size(), 1 << 20));
  if (Device.writesSinceClockCheck >= kWritesPerClockCheck) ShowFrameIfDue();
}

void FillClippedRect(long long x1, long long y1, long long x2, long long y2, std::uint8_t colour) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0LL);
  y1 = std::max(y1, 0LL);
  x2 = std::min<long long>(x2, Device.width - 1);
  y2 = std::min<long long>(y2, Device.height - 1);
  if (x1 > x2 || y1 > y2) return;
  const auto width = static_cast<std::size_t>(Device.width);
  for (long long y = y1; y <= y2; ++y) {
    std::memset(&Device.pixels[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x1)],
                colour, static_cast<std::size_t>(x2 - x1 + 1));
  }
}

void NoteDrawing() {
  Device.changed = true;
  ShowFrameIfDue();
}

void InstallPresenter(Presenter* presenter) {
  // The presenter that goes is left alone: it may be gone already.
  Device.presenter = presenter;
  InstallPictureHooks(PictureHooks{PresentFrame, WaitForFrame});
  if (Device.open && presenter) {
    presenter->Open(Device.width, Device.height);
    ShowFrame();
  }
}

void PresentFrame() {
  if (Device.open && Device.changed) ShowFrame();
}

void WaitForFrame() {
  if (Device.presenter) Device.presenter->WaitFrame();
}

void ShowScreenStatus(std::string_view status) {
  if (Device.presenter) Device.presenter->SetStatus(status);
}

std::span<const std::uint8_t> Framebuffer() {
  if (!Device.open) return {};
  return Device.pixels;
}

int DrawColour() {
  return Device.open ? Device.drawColour : 0;
}

void ResetGraphicsDevice() {
  Presenter* presenter = Device.presenter;
  if (Device.open && presenter) presenter->Close();
  Device = GraphicsDevice{};
  Device.presenter = presenter;
  clockHook = nullptr;
}

void SetGraphicsClock(GraphicsClock clock) {
  clockHook = clock;
}
