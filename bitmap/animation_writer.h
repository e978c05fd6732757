#pragma once
// Animated pictures written a frame at a time, so that memory holds a frame or two whatever the
// number of frames: an animated GIF (giflib) of one palette shared by every frame, or an APNG.
// Files are written with BinaryFile, so a failed write is the program's run-time error naming
// `shownAs` (the output's name where the file is made under a temporary name).
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "bitmap/bmp.h"

struct AnimationLayout {
  int width = 0;
  int height = 0;
  bool trueColour = false;           // frames of R G B bytes (APNG only); else palette indexes
  const Palette* palette = nullptr;  // the frames' one palette, all 256 entries
  int delayCentiseconds = 10;        // each frame's time on screen
  int loops = 0;                     // how often it plays: 0 for ever
};

class AnimationWriter {
 public:
  virtual ~AnimationWriter() = default;
  // One whole frame, rows from the top: width x height bytes (x 3 in true colour). Pixels that
  // did not change from the frame before may be left out of the file (transparent or cropped),
  // so that the file stays small; a reader shows exactly the frames given.
  virtual void AddFrame(std::span<const std::uint8_t> pixels) = 0;
  // After the last frame: the file complete and closed. At least one frame must have come.
  virtual void Finish() = 0;
};

// An animated GIF: palette frames only (a true-colour layout is refused with
// std::invalid_argument).
std::unique_ptr<AnimationWriter> MakeGifWriter(std::string_view name, const AnimationLayout& layout,
                                               std::string_view shownAs = {});
// An APNG (PNG with acTL/fcTL/fdAT), palette or RGB.
std::unique_ptr<AnimationWriter> MakeApngWriter(std::string_view name,
                                                const AnimationLayout& layout,
                                                std::string_view shownAs = {});
