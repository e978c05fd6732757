#pragma once
// The two animated formats behind OpenAnimation, and what they share: the canvas a frame is
// composed over.
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "bitmap/animation_reader.h"

class BinaryFile;

// Whether a PNG file (read from just past its signature) has an acTL before its image data.
bool HasAnimationControl(BinaryFile& file);

std::unique_ptr<AnimationFrames> OpenGifFrames(std::string_view name, int maxSide);
std::unique_ptr<AnimationFrames> OpenApngFrames(std::string_view name, int maxSide);

// R G B A bytes of the whole picture, with the rectangles a frame covers.
struct Canvas {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // transparent (all 0) before any frame

  Canvas(int w, int h)
      : width(w), height(h), rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4) {}
  std::uint8_t* Pixel(int x, int y) {
    return rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                          static_cast<std::size_t>(x)) *
                             4;
  }
  // The rectangle made transparent: a frame disposed of to the background.
  void Clear(int x0, int y0, int w, int h) {
    for (int y = y0; y < y0 + h; ++y) std::fill_n(Pixel(x0, y), static_cast<std::size_t>(w) * 4, 0);
  }
  void CopyTo(std::span<std::uint8_t> out) const {
    std::copy(rgba.begin(), rgba.end(), out.begin());
  }
};

// Whether a frame of w x h at (x, y) lies on a canvas of width x height, in 64-bit.
inline bool FrameFits(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, int width,
                      int height) {
  return x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= width && y + h <= height;
}
