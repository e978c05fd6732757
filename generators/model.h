#pragma once
// A 3D model as the triangles it is drawn of, and its depth seen from the front as a picture:
// drawn by a z-buffer of our own, exact and the same on every machine and thread count.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// The triangles of a model, each three corners of x, y, z in the model's own units: x to the
// right, y up, z towards the viewer. Every coordinate is finite. The corners are the mesh's own
// (built here), or kept where they are in memory that `holder` keeps alive (a model reader's
// reply, mapped): a model of a million triangles is not copied.
struct Mesh {
  std::vector<float> corners;  // 9 a triangle, where the mesh holds them itself
  std::shared_ptr<const void> holder;
  std::span<const float> held;  // where `holder` is given

  std::span<const float> Corners() const { return holder ? held : std::span<const float>(corners); }
  std::size_t Triangles() const { return Corners().size() / 9; }
};

// The most triangles a model may have, and the most pixels its depth picture may hold: a model
// costs 36 bytes a triangle, its picture 6 bytes a pixel while it is drawn.
inline constexpr std::size_t kMaxModelTriangles = std::size_t{1} << 24;
inline constexpr std::int64_t kMaxModelPixels = std::int64_t{1} << 26;

// How the model is seen.
struct ModelView {
  int width = 0;
  int height = 0;
  // Degrees about x, then y, then z (right-handed, as the model's axes).
  std::array<double, 3> rotate{};
  // Degrees about the picture's vertical axis after `rotate`: the turn of an animation.
  double turn = 0;
  // Picture pixels a model unit (at the model's centre with perspective); nothing: the model fitted
  // to the picture with a margin.
  std::optional<double> scale;
  // The field of view across the picture's height in degrees (1 to 120); 0: seen from afar
  // (orthographic).
  double perspective = 0;
  // Fitted by its bounding sphere rather than by its outline, so that every turn has the same size.
  bool roundFit = false;
  // The radius in pixels of the blur that softens the edges; 0: none.
  int smooth = 0;
};

// The distances towards the viewer of the nearest and farthest points seen, in model units.
struct DepthRange {
  double nearest = 0;
  double farthest = 0;
  bool empty = true;  // nothing of the model in the picture
  void Include(const DepthRange& other);
};

// The range of the depths of the model seen from `view`.
DepthRange SeenDepths(const Mesh& mesh, const ModelView& view);

// The model's depth picture, width x height from the top: 0 where nothing is, else 1 (the
// farthest of `range`) to `top` (its nearest), in proportion to the distance; `range` defaults to
// the depths seen. With `smooth` the whole picture is then blurred.
std::vector<std::uint16_t> ModelDepths(const Mesh& mesh, const ModelView& view,
                                       std::optional<DepthRange> range = std::nullopt,
                                       int top = 65535);
