#pragma once
// The built-in moving scenes of vorlax animate: a depth picture for each frame, 0 (far) to
// kHsrNear (near). The doughnut and the sphere turn about the vertical axis by `turn` degrees
// over the frames; the waves ripple outwards from the centre, turn / 360 wavelengths over the
// frames.
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

struct SceneSpace {
  int width = 640;
  int height = 480;
  int frames = 36;
  double turn = 360.0;
};

class Scene {
 public:
  virtual ~Scene() = default;
  // The depths of frame `frame` (0 .. frames - 1): width x height, rows from the top.
  virtual void Frame(int frame, std::span<std::uint16_t> depths) = 0;
};

// "doughnut", "sphere" or "waves"; nothing for any other name.
std::unique_ptr<Scene> MakeScene(std::string_view name, const SceneSpace& space);
inline constexpr std::string_view kSceneNames = "doughnut, sphere or waves";
