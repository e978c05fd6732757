/*
 * Finds the box around all differing pixels in one pass down the rows, skipping equal rows whole
 * and narrowing the column search as the box grows.
 */
#include "bitmap/frame_change.h"

#include <algorithm>
#include <cstring>

// Both spans must hold width x height x pixelBytes bytes; this is not checked here.
FrameRect ChangedRect(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after,
                      int width, int height, int pixelBytes) {
  const auto rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(pixelBytes);
  // The box starts inside out, so the first differing row sets all four sides.
  int top = height;
  int bottom = -1;
  int left = width;
  int right = -1;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* was = before.data() + static_cast<std::size_t>(y) * rowBytes;
    const std::uint8_t* is = after.data() + static_cast<std::size_t>(y) * rowBytes;
    if (std::memcmp(was, is, rowBytes) == 0) continue;
    top = std::min(top, y);
    bottom = y;
    // Only the columns outside what earlier rows already found need looking at.
    for (int x = 0; x < left; ++x) {
      if (std::memcmp(was + x * pixelBytes, is + x * pixelBytes, pixelBytes) != 0) {
        left = x;
        break;
      }
    }
    for (int x = width - 1; x > right; --x) {
      if (std::memcmp(was + x * pixelBytes, is + x * pixelBytes, pixelBytes) != 0) {
        right = x;
        break;
      }
    }
  }
  if (bottom < 0) return {0, 0, 1, 1};
  // Both ends are inclusive, hence the + 1: columns 3 to 7 give a width of 5.
  return {left, top, right - left + 1, bottom - top + 1};
}
