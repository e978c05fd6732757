#pragma once
// The frames of an animated GIF or APNG depth picture, one whole frame at a time as it is shown
// (each frame composed over the ones before as the file's disposal and blending say), so that
// memory holds a frame or two whatever the number of frames. A damaged, truncated or hostile
// file (too many frames, frames outside the picture, sizes beyond the limits) is refused with
// RefuseOperation naming it, at the frame where it is found.
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

// Animations of more frames than this are refused from their header (or at that frame).
inline constexpr int kMaxAnimationFrames = 10000;

class AnimationFrames {
 public:
  virtual ~AnimationFrames() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // The frames the file says it holds (an APNG's acTL), or -1 where it says none ahead (GIF).
  virtual int DeclaredFrames() const = 0;
  // The next frame as shown: width x height pixels of R G B A bytes, rows from the top. False,
  // and nothing written, after the last frame.
  virtual bool NextFrame(std::span<std::uint8_t> rgba) = 0;
  // The delay of the frame last read, in hundredths of a second.
  virtual int DelayCentiseconds() const = 0;
};

// Whether the file is an animated GIF (any GIF: a GIF of one frame is an animation of one frame)
// or an APNG (a PNG with acTL), told by its bytes.
bool IsAnimation(std::string_view name);
// Opens it; pictures wider or taller than maxSide are refused.
std::unique_ptr<AnimationFrames> OpenAnimation(std::string_view name, int maxSide);
