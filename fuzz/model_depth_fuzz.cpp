// The z-buffer over arbitrary triangles and views: the first 16 bytes pick the view (size,
// turns, scale or fit, perspective, blur, top level), the rest are the corners' floats (those
// that are not finite made 0, as a loaded mesh has none). Scales far beyond the picture reach
// the guard band's clipping, which a fitted model never does. The picture must have its size
// and only levels 0 to the top.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "generators/model.h"

namespace {

constexpr std::size_t kViewBytes = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kViewBytes) return 0;
  ModelView view;
  view.width = 1 + data[0] % 96;
  view.height = 1 + data[1] % 64;
  for (std::size_t axis = 0; axis < 3; ++axis) {
    view.rotate[axis] = (data[2 + axis] - 128) * 360.0 / 128;
  }
  view.turn = data[5] * 3.0;
  if (data[6] & 1) view.scale = std::ldexp(1.0 + data[7] / 256.0, data[8] % 64 - 20);
  if (data[6] & 2) view.perspective = 1 + data[9] % 120;
  view.roundFit = (data[6] & 4) != 0;
  view.smooth = data[10] % 4;
  const int top = data[11] & 1 ? 255 : 65535;

  Mesh mesh;
  mesh.corners.resize((size - kViewBytes) / 4 / 9 * 9);
  for (std::size_t k = 0; k < mesh.corners.size(); ++k) {
    float value;
    std::memcpy(&value, data + kViewBytes + 4 * k, sizeof value);
    mesh.corners[k] = std::isfinite(value) ? value : 0.0f;
  }
  const std::vector<std::uint16_t> depths = ModelDepths(mesh, view, std::nullopt, top);
  if (depths.size() != static_cast<std::size_t>(view.width) * view.height) std::abort();
  for (const std::uint16_t depth : depths) {
    if (depth > top) std::abort();
  }
  return 0;
}
