#pragma once
// What the graphics device needs from a platform: a place to show its indexed framebuffer.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

struct PresenterColour {
  std::uint8_t red = 0, green = 0, blue = 0;  // 8-bit components
  friend bool operator==(const PresenterColour&, const PresenterColour&) = default;
};

class Presenter {
 public:
  virtual ~Presenter() = default;
  virtual void Open(int width, int height) = 0;
  virtual void Close() = 0;
  // Show the frame: width x height palette indices, row by row from the top.
  virtual void Present(std::span<const std::uint8_t> pixels, int width, int height,
                       const std::array<PresenterColour, 256>& palette) = 0;
  // Pauses until the next frame is due; a presenter that shows nothing returns at once.
  virtual void WaitFrame() = 0;
  // What the keys do while the picture waits for them (UTF-8), for a title bar or the like;
  // empty when it waits for none. The text screen never shows it.
  virtual void SetStatus(std::string_view status) { (void)status; }
};
