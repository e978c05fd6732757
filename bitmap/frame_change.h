#pragma once
// The part of an animation's frame that changed from the frame before, so that the writers store
// only that rectangle.
#include <cstddef>
#include <cstdint>
#include <span>

struct FrameRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// The smallest rectangle holding every pixel (of `pixelBytes` bytes) that differs between two
// frames of width x height; an unchanged frame gives the 1 x 1 rectangle at the top left corner,
// as a frame in a file covers a pixel at least.
FrameRect ChangedRect(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after,
                      int width, int height, int pixelBytes);
