#pragma once
// A picture shown in whole pixels on a larger area: each of its pixels a square of scale x scale,
// the picture centred with black around it. Inline: the desktop modules, which link nothing of
// the program, use it too.
#include <algorithm>

struct PixelLayout {
  int scale = 1;
  int left = 0, top = 0;  // of the picture on the area
};

// The largest whole scale at which width x height fits in the area; 1 where not even the picture
// itself fits (it is then cut at the right and the bottom, never shrunk).
constexpr int WholeScale(int width, int height, int areaWidth, int areaHeight) {
  if (width <= 0 || height <= 0) return 1;
  return std::max(1, std::min(areaWidth / width, areaHeight / height));
}

// At that scale, centred; where the picture is larger than the area it starts at its corner.
constexpr PixelLayout CentreInWholePixels(int width, int height, int areaWidth, int areaHeight) {
  PixelLayout layout;
  layout.scale = WholeScale(width, height, areaWidth, areaHeight);
  layout.left = std::max(0, (areaWidth - width * layout.scale) / 2);
  layout.top = std::max(0, (areaHeight - height * layout.scale) / 2);
  return layout;
}
