// A model's depth by a z-buffer: corners in 1/256 pixel, edges tested in whole numbers with one
// rule for points on an edge, so that triangles sharing an edge leave no gap and draw no pixel
// twice; each pixel keeps the nearest depth of the triangles over it. Threads take runs of
// triangles and keep the nearest by an atomic maximum, which is the same whatever their order.
#include "generators/model.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <thread>

#include "generators/model_blur.h"

namespace {

constexpr int kSubPixelBits = 8;
constexpr double kSubPixels = 1 << kSubPixelBits;
// Corners stay within this many pixels of the picture so that edge values fit in 64 bits; a
// triangle reaching beyond it is clipped to it first.
constexpr double kGuardPixels = 1 << 20;
constexpr double kMargin = 0.05;    // of each side, around a fitted model
constexpr std::size_t kRun = 8192;  // triangles or pixels a thread takes at a time

struct Point {
  double x = 0;
  double y = 0;
  double z = 0;
};

// Rotations about x, then y, then z, then the turn about the vertical axis.
struct Rotation {
  std::array<double, 9> m{1, 0, 0, 0, 1, 0, 0, 0, 1};

  static Rotation About(int axis, double degrees) {
    const double a = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    Rotation r;
    if (axis == 0) r.m = {1, 0, 0, 0, c, -s, 0, s, c};
    if (axis == 1) r.m = {c, 0, s, 0, 1, 0, -s, 0, c};
    if (axis == 2) r.m = {c, -s, 0, s, c, 0, 0, 0, 1};
    return r;
  }
  Rotation Then(const Rotation& next) const {  // next after this
    Rotation r;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        r.m[3 * i + j] =
            next.m[3 * i] * m[j] + next.m[3 * i + 1] * m[3 + j] + next.m[3 * i + 2] * m[6 + j];
      }
    }
    return r;
  }
  Point Apply(const Point& p) const {
    return {m[0] * p.x + m[1] * p.y + m[2] * p.z, m[3] * p.x + m[4] * p.y + m[5] * p.z,
            m[6] * p.x + m[7] * p.y + m[8] * p.z};
  }
};

// Runs `work(first, last)` over runs of the items (triangles, pixels) on every core.
template <typename Work>
void OverRuns(std::size_t count, const Work& work) {
  const std::size_t runs = (count + kRun - 1) / kRun;
  const auto threads =
      static_cast<std::size_t>(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 64));
  std::atomic<std::size_t> next{0};
  const auto take = [&] {
    for (std::size_t run; (run = next.fetch_add(1)) < runs;) {
      work(run * kRun, std::min(count, (run + 1) * kRun));
    }
  };
  std::vector<std::jthread> helpers;
  for (std::size_t t = 1; t < std::min(threads, runs); ++t) helpers.emplace_back(take);
  take();
}

struct Box {
  Point low{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
            std::numeric_limits<double>::max()};
  Point high{-low.x, -low.y, -low.z};
  void Include(const Point& p) {
    low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
  }
};

// The box around `seen` of every corner, over every core (the same whatever their order).
template <typename Seen>
Box BoxOf(const Mesh& mesh, const Seen& seen) {
  const std::span<const float> corners = mesh.Corners();
  std::vector<Box> parts((mesh.Triangles() + kRun - 1) / kRun);
  OverRuns(mesh.Triangles(), [&](std::size_t first, std::size_t last) {
    Box& part = parts[first / kRun];
    for (std::size_t k = 3 * first; k < 3 * last; ++k) part.Include(seen(&corners[3 * k]));
  });
  Box box;
  for (const Box& part : parts) {
    box.Include(part.low);
    box.Include(part.high);
  }
  return box;
}

// Where the model goes in the picture: each corner turned about the model's centre, then seen.
class Camera {
 public:
  Camera(const Mesh& mesh, const ModelView& view) : view_(view) {
    rotation_ = Rotation::About(0, view.rotate[0])
                    .Then(Rotation::About(1, view.rotate[1]))
                    .Then(Rotation::About(2, view.rotate[2]))
                    .Then(Rotation::About(1, view.turn));
    if (mesh.Triangles() == 0) return;
    box_ = BoxOf(mesh, [](const float* c) { return Point{c[0], c[1], c[2]}; });
    centre_ = {(box_.low.x + box_.high.x) / 2, (box_.low.y + box_.high.y) / 2,
               (box_.low.z + box_.high.z) / 2};
    // The bounding sphere, where the view needs it: a pass over every corner.
    if (view.perspective > 0 || view.roundFit) {
      radius_ = std::sqrt(BoxOf(mesh, [this](const float* c) {
                            const double dx = c[0] - centre_.x, dy = c[1] - centre_.y,
                                         dz = c[2] - centre_.z;
                            return Point{dx * dx + dy * dy + dz * dz, 0, 0};
                          }).high.x);
    }
    if (view.perspective > 0) {
      const double half = view.perspective * std::numbers::pi / 360.0;
      // Near enough that the bounding sphere fills the field of view: every point in front.
      distance_ = std::max(radius_, 1e-30) / std::sin(half);
    }
    Place(mesh);
  }

  bool Seen() const { return scale_ > 0 && std::isfinite(scale_); }
  // The corner in pixels (x right, y down) and its depth key: larger is nearer, affine across
  // the picture (z seen from afar, 1 / distance with perspective).
  Point ToPicture(const float* corner) const {
    const Point p = Turned(corner);
    if (distance_ == 0) {
      return {offsetX_ + scale_ * p.x, offsetY_ - scale_ * p.y, p.z};
    }
    const double reach = distance_ / (distance_ - p.z);
    return {offsetX_ + scale_ * p.x * reach, offsetY_ - scale_ * p.y * reach,
            1.0 / (distance_ - p.z)};
  }
  // The depth towards the viewer, in model units from the centre, of a key.
  double DepthOf(double key) const { return distance_ == 0 ? key : distance_ - 1.0 / key; }

 private:
  Point Turned(const float* corner) const {
    return rotation_.Apply({corner[0] - centre_.x, corner[1] - centre_.y, corner[2] - centre_.z});
  }
  Point Projected(const float* corner) const {  // in model units at the centre's distance
    const Point p = Turned(corner);
    if (distance_ == 0) return p;
    const double reach = distance_ / (distance_ - p.z);
    return {p.x * reach, p.y * reach, p.z};
  }

  void Place(const Mesh& mesh) {
    const double w = view_.width, h = view_.height;
    double middleX = 0, middleY = 0;
    if (view_.scale) {
      scale_ = *view_.scale;
    } else {
      double spanX = 0, spanY = 0;
      if (view_.roundFit) {
        // The sphere's outline: its radius, or, seen from near, the tangent cone's.
        const double outline =
            distance_ == 0 ? radius_
                           : radius_ / std::cos(view_.perspective * std::numbers::pi / 360.0);
        spanX = spanY = 2 * outline;
      } else {
        // Seen unturned from afar, the outline is the box's (the same numbers as the corners'
        // own, turned by the identity), without another pass.
        const bool unturned = distance_ == 0 && view_.turn == 0 &&
                              std::all_of(view_.rotate.begin(), view_.rotate.end(),
                                          [](double angle) { return angle == 0; });
        const Box box = unturned ? Box{{box_.low.x - centre_.x, box_.low.y - centre_.y, 0},
                                       {box_.high.x - centre_.x, box_.high.y - centre_.y, 0}}
                                 : BoxOf(mesh, [this](const float* c) { return Projected(c); });
        const Point low = box.low, high = box.high;
        spanX = high.x - low.x;
        spanY = high.y - low.y;
        middleX = (low.x + high.x) / 2;
        middleY = (low.y + high.y) / 2;
      }
      const double inner = 1 - 2 * kMargin;
      const double byX = spanX > 0 ? w * inner / spanX : std::numeric_limits<double>::infinity();
      const double byY = spanY > 0 ? h * inner / spanY : std::numeric_limits<double>::infinity();
      scale_ = std::min(byX, byY);
    }
    offsetX_ = w / 2 - scale_ * middleX;
    offsetY_ = h / 2 + scale_ * middleY;
  }

  ModelView view_;
  Rotation rotation_;
  Box box_;  // of the corners as they are
  Point centre_;
  double radius_ = 0;
  double distance_ = 0;  // of the eye from the centre; 0: from afar
  double scale_ = 0;
  double offsetX_ = 0;
  double offsetY_ = 0;
};

// The keys of floats ordered as whole numbers, 0 below every one: a pixel with nothing.
std::uint32_t KeyOf(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  return (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
}
float ValueOf(std::uint32_t key) {
  return std::bit_cast<float>((key & 0x80000000u) ? key & 0x7FFFFFFFu : ~key);
}

// The nearest whole number, halves away from 0 (as llround, without the library call).
std::int64_t Rounded(double v) {
  return v >= 0 ? static_cast<std::int64_t>(v + 0.5) : -static_cast<std::int64_t>(-v + 0.5);
}

struct Fixed {
  std::int64_t x = 0;
  std::int64_t y = 0;
};

// The z-buffer of a picture: the nearest key of each pixel.
class DepthBuffer {
 public:
  DepthBuffer(int width, int height)
      : width_(width),
        height_(height),
        keys_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0) {}

  // One triangle of corners in pixels; depth keys affine over it.
  void Draw(const std::array<Point, 3>& corner) {
    if (!std::all_of(corner.begin(), corner.end(), [](const Point& p) {
          return std::abs(p.x) < kGuardPixels && std::abs(p.y) < kGuardPixels && std::isfinite(p.z);
        })) {
      DrawClipped(corner);
      return;
    }
    DrawFixed(corner);
  }

  std::vector<std::uint32_t>& Keys() { return keys_; }

 private:
  void DrawFixed(std::array<Point, 3> corner) {
    std::array<Fixed, 3> f;
    for (int k = 0; k < 3; ++k) {
      f[k] = {Rounded(corner[k].x * kSubPixels), Rounded(corner[k].y * kSubPixels)};
    }
    std::int64_t area =
        (f[1].x - f[0].x) * (f[2].y - f[0].y) - (f[1].y - f[0].y) * (f[2].x - f[0].x);
    if (area == 0) return;
    if (area < 0) {
      std::swap(f[1], f[2]);
      std::swap(corner[1], corner[2]);
      area = -area;
    }
    const std::int64_t half = 1 << (kSubPixelBits - 1);
    const auto pixelFrom = [&](std::int64_t v) {  // the first pixel whose centre is at v or after
      return (v - half + (1 << kSubPixelBits) - 1) >> kSubPixelBits;
    };
    const std::int64_t left =
        std::max<std::int64_t>(0, pixelFrom(std::min({f[0].x, f[1].x, f[2].x})));
    const std::int64_t right = std::min<std::int64_t>(
        width_ - 1, (std::max({f[0].x, f[1].x, f[2].x}) - half) >> kSubPixelBits);
    const std::int64_t top =
        std::max<std::int64_t>(0, pixelFrom(std::min({f[0].y, f[1].y, f[2].y})));
    const std::int64_t bottom = std::min<std::int64_t>(
        height_ - 1, (std::max({f[0].y, f[1].y, f[2].y}) - half) >> kSubPixelBits);
    if (left > right || top > bottom) return;

    // Edge k runs from corner k to the next; a centre on it belongs to the triangle on one side
    // only, chosen by the edge's direction, which its neighbour runs the other way.
    std::array<std::int64_t, 3> stepX, stepY, start;
    const std::int64_t px = (left << kSubPixelBits) + half, py = (top << kSubPixelBits) + half;
    for (int k = 0; k < 3; ++k) {
      const Fixed& a = f[k];
      const Fixed& b = f[(k + 1) % 3];
      const std::int64_t dx = b.x - a.x, dy = b.y - a.y;
      const bool owns = dy < 0 || (dy == 0 && dx > 0);
      start[k] = dx * (py - a.y) - dy * (px - a.x) - (owns ? 0 : 1);
      stepX[k] = -dy << kSubPixelBits;
      stepY[k] = dx << kSubPixelBits;
    }
    // The key as a plane over the pixels, from the corners' exact positions in 1/256 pixel.
    const double x0 = f[0].x / kSubPixels, y0 = f[0].y / kSubPixels;
    const double x1 = f[1].x / kSubPixels - x0, y1 = f[1].y / kSubPixels - y0;
    const double x2 = f[2].x / kSubPixels - x0, y2 = f[2].y / kSubPixels - y0;
    const double z1 = corner[1].z - corner[0].z, z2 = corner[2].z - corner[0].z;
    const double det = x1 * y2 - x2 * y1;
    const double dzdx = (z1 * y2 - z2 * y1) / det, dzdy = (x1 * z2 - x2 * z1) / det;
    for (std::int64_t y = top; y <= bottom;
         ++y, start[0] += stepY[0], start[1] += stepY[1], start[2] += stepY[2]) {
      // The pixels of the row inside all three edges, solved from each edge's value and step.
      std::int64_t first = left, last = right;
      for (int k = 0; k < 3; ++k) {
        const std::int64_t e = start[k], s = stepX[k];
        if (s == 0) {
          if (e < 0) last = first - 1;
        } else if (s > 0) {
          if (e < 0) first = std::max(first, left + (-e + s - 1) / s);
        } else {
          last = e < 0 ? first - 1 : std::min(last, left + e / -s);
        }
      }
      const double rowZ = corner[0].z + dzdy * (y + 0.5 - y0);
      std::uint32_t* row = keys_.data() + static_cast<std::size_t>(y) * width_;
      for (std::int64_t x = first; x <= last; ++x) {
        KeepNearest(row[x], KeyOf(static_cast<float>(rowZ + dzdx * (x + 0.5 - x0))));
      }
    }
  }

  static void KeepNearest(std::uint32_t& pixel, std::uint32_t key) {
    std::atomic_ref<std::uint32_t> held(pixel);
    std::uint32_t now = held.load(std::memory_order_relaxed);
    while (key > now && !held.compare_exchange_weak(now, key, std::memory_order_relaxed)) {
    }
  }

  // A triangle reaching far beyond the picture: cut to the guard band's square, its key affine
  // along the cuts, and drawn as a fan.
  void DrawClipped(const std::array<Point, 3>& corner) {
    std::vector<Point> polygon(corner.begin(), corner.end());
    for (const Point& p : polygon) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return;
    }
    const double reach = kGuardPixels / 2;
    const double lows[2] = {-reach, -reach};
    const double highs[2] = {width_ + reach, height_ + reach};
    for (int axis = 0; axis < 2; ++axis) {
      for (int side = 0; side < 2; ++side) {
        const auto inside = [&](const Point& p) {
          const double v = axis == 0 ? p.x : p.y;
          return side == 0 ? v >= lows[axis] : v <= highs[axis];
        };
        const double bound = side == 0 ? lows[axis] : highs[axis];
        std::vector<Point> kept;
        for (std::size_t k = 0; k < polygon.size(); ++k) {
          const Point& a = polygon[k];
          const Point& b = polygon[(k + 1) % polygon.size()];
          if (inside(a)) kept.push_back(a);
          if (inside(a) != inside(b)) {
            const double va = axis == 0 ? a.x : a.y, vb = axis == 0 ? b.x : b.y;
            const double t = (bound - va) / (vb - va);
            Point cut{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
            // On the bound exactly: far corners leave the interpolation astray by their
            // rounding (an ulp of 1e30 is 1e14), and the cut must stay within the band.
            (axis == 0 ? cut.x : cut.y) = bound;
            kept.push_back(cut);
          }
        }
        polygon = std::move(kept);
        if (polygon.size() < 3) return;
      }
    }
    for (std::size_t k = 1; k + 1 < polygon.size(); ++k) {
      DrawFixed({polygon[0], polygon[k], polygon[k + 1]});
    }
  }

  int width_;
  int height_;
  std::vector<std::uint32_t> keys_;
};

// The nearest keys of every pixel of the view; empty where the model cannot be seen.
std::vector<std::uint32_t> DrawnKeys(const Mesh& mesh, const ModelView& view, Camera& camera) {
  DepthBuffer buffer(view.width, view.height);
  if (!camera.Seen() || mesh.Triangles() == 0) return std::move(buffer.Keys());
  const std::span<const float> corners = mesh.Corners();
  OverRuns(mesh.Triangles(), [&](std::size_t first, std::size_t last) {
    for (std::size_t t = first; t < last; ++t) {
      const float* c = &corners[9 * t];
      buffer.Draw({camera.ToPicture(c), camera.ToPicture(c + 3), camera.ToPicture(c + 6)});
    }
  });
  return std::move(buffer.Keys());
}

DepthRange RangeOf(const std::vector<std::uint32_t>& keys, const Camera& camera) {
  struct Keys {
    std::uint32_t low = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t high = 0;
  };
  std::vector<Keys> parts((keys.size() + kRun - 1) / kRun);
  OverRuns(keys.size(), [&](std::size_t first, std::size_t last) {
    Keys& part = parts[first / kRun];
    for (std::size_t k = first; k < last; ++k) {
      if (keys[k] == 0) continue;
      part.low = std::min(part.low, keys[k]);
      part.high = std::max(part.high, keys[k]);
    }
  });
  Keys all;
  for (const Keys& part : parts) all = {std::min(all.low, part.low), std::max(all.high, part.high)};
  DepthRange range;
  if (all.high == 0) return range;
  range.empty = false;
  range.nearest = camera.DepthOf(ValueOf(all.high));
  range.farthest = camera.DepthOf(ValueOf(all.low));
  return range;
}

}  // namespace

void DepthRange::Include(const DepthRange& other) {
  if (other.empty) return;
  if (empty) {
    *this = other;
    return;
  }
  nearest = std::max(nearest, other.nearest);
  farthest = std::min(farthest, other.farthest);
}

DepthRange SeenDepths(const Mesh& mesh, const ModelView& view) {
  Camera camera(mesh, view);
  return RangeOf(DrawnKeys(mesh, view, camera), camera);
}

std::vector<std::uint16_t> ModelDepths(const Mesh& mesh, const ModelView& view,
                                       std::optional<DepthRange> range, int top) {
  Camera camera(mesh, view);
  const std::vector<std::uint32_t> keys = DrawnKeys(mesh, view, camera);
  const DepthRange seen = range.value_or(RangeOf(keys, camera));
  std::vector<std::uint16_t> depths(keys.size(), 0);
  const double span = seen.nearest - seen.farthest;
  OverRuns(keys.size(), [&](std::size_t first, std::size_t last) {
    for (std::size_t k = first; k < last; ++k) {
      if (keys[k] == 0) continue;
      const double depth = camera.DepthOf(ValueOf(keys[k]));
      const double share = span > 0 ? std::clamp((depth - seen.farthest) / span, 0.0, 1.0) : 1.0;
      depths[k] = static_cast<std::uint16_t>(1 + Rounded(share * (top - 1)));
    }
  });
  if (view.smooth > 0) BlurDepths(depths, view.width, view.height, view.smooth);
  return depths;
}
