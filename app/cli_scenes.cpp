#include "app/cli_scenes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/hsr.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kTableSize = 4096;  // a cosine table: frames look each point up, never compute it

// Positions in units of half the picture's smaller side, from its centre, y upwards.
struct Plane {
  double scale;
  double cx;
  double cy;
  explicit Plane(const SceneSpace& space)
      : scale(std::min(space.width, space.height) / 2.0),
        cx(space.width / 2.0),
        cy(space.height / 2.0) {}
  double X(int column) const { return (column + 0.5 - cx) / scale; }
  double Y(int row) const { return (cy - row - 0.5) / scale; }
};

std::uint16_t DepthOf(double z) {
  return static_cast<std::uint16_t>(std::lround(std::clamp(z, 0.0, 1.0) * kHsrNear));
}

class CosineTable {
 public:
  CosineTable() : values_(kTableSize) {
    for (int k = 0; k < kTableSize; ++k)
      values_[static_cast<std::size_t>(k)] = std::cos(2 * kPi * k / kTableSize);
  }
  // cos(2 pi turns)
  double operator()(double turns) const {
    const double at = (turns - std::floor(turns)) * kTableSize;
    return values_[static_cast<std::size_t>(std::min(static_cast<int>(at), kTableSize - 1))];
  }

 private:
  std::vector<double> values_;
};

// A sphere of eight ridges from pole to pole, turning about the vertical axis.
class Sphere final : public Scene {
 public:
  explicit Sphere(const SceneSpace& space) : space_(space) {
    const Plane plane(space);
    const auto pixels =
        static_cast<std::size_t>(space.width) * static_cast<std::size_t>(space.height);
    height_.assign(pixels, -1.0);
    longitude_.assign(pixels, 0.0);
    for (int y = 0; y < space.height; ++y) {
      for (int x = 0; x < space.width; ++x) {
        const double px = plane.X(x) / kRadius, py = plane.Y(y) / kRadius;
        const double inside = 1.0 - px * px - py * py;
        if (inside <= 0) continue;
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(space.width) +
                               static_cast<std::size_t>(x);
        height_[at] = std::sqrt(inside);
        longitude_[at] = std::atan2(px, height_[at]) / (2 * kPi);  // in turns
      }
    }
  }
  void Frame(int frame, std::span<std::uint16_t> depths) override {
    const double turned = space_.turn / 360.0 * frame / std::max(space_.frames, 1);
    for (std::size_t k = 0; k < depths.size(); ++k) {
      const double z = height_[k];
      if (z < 0) {
        depths[k] = 0;
        continue;
      }
      const double ridge = 0.5 + 0.5 * cosine_(kRidges * (longitude_[k] + turned));
      depths[k] = DepthOf(0.25 + 0.75 * z * (1.0 - 0.12 * ridge));
    }
  }

 private:
  static constexpr double kRadius = 0.85;
  static constexpr int kRidges = 8;
  SceneSpace space_;
  std::vector<double> height_;     // 0 .. 1 on the sphere, below 0 beside it
  std::vector<double> longitude_;  // of the point seen, in turns
  CosineTable cosine_;
};

// Rings rippling outwards from the centre, a wavelength over the frames (times turn / 360): each
// point's distance is worked out once, and a frame only looks up its cosine.
class Waves final : public Scene {
 public:
  explicit Waves(const SceneSpace& space) : space_(space) {
    const Plane plane(space);
    const auto pixels =
        static_cast<std::size_t>(space.width) * static_cast<std::size_t>(space.height);
    phase_.resize(pixels);
    amplitude_.resize(pixels);
    std::size_t k = 0;
    for (int y = 0; y < space.height; ++y) {
      for (int x = 0; x < space.width; ++x, ++k) {
        const double r = std::hypot(plane.X(x), plane.Y(y));
        phase_[k] = r / kWavelength;
        amplitude_[k] = 0.5 / (1.0 + r);
      }
    }
  }
  void Frame(int frame, std::span<std::uint16_t> depths) override {
    const double along = space_.turn / 360.0 * frame / std::max(space_.frames, 1);
    for (std::size_t k = 0; k < depths.size(); ++k) {
      const double z = 0.5 + amplitude_[k] * cosine_(phase_[k] - along);
      depths[k] = static_cast<std::uint16_t>(z * kHsrNear + 0.5);  // z lies in 0 .. 1
    }
  }

 private:
  static constexpr double kWavelength = 0.25;
  SceneSpace space_;
  std::vector<double> phase_;      // distance from the centre, in wavelengths
  std::vector<double> amplitude_;  // falling off with the distance
  CosineTable cosine_;
};

// A torus standing upright, turning about the vertical axis: its surface sampled densely and the
// nearest point kept at each pixel.
class Doughnut final : public Scene {
 public:
  explicit Doughnut(const SceneSpace& space) : space_(space), plane_(space) {}
  void Frame(int frame, std::span<std::uint16_t> depths) override {
    std::fill(depths.begin(), depths.end(), std::uint16_t{0});
    const double angle = space_.turn * frame / std::max(space_.frames, 1) * kPi / 180.0;
    const double c = std::cos(angle), s = std::sin(angle);
    const double reach = kMajor + kMinor;
    // Samples half a pixel apart or closer on the surface.
    const int around = static_cast<int>(std::ceil(4 * kPi * reach * plane_.scale));
    const int across = static_cast<int>(std::ceil(4 * kPi * kMinor * plane_.scale));
    for (int i = 0; i < around; ++i) {
      const double u = 2 * kPi * i / around;
      const double cu = std::cos(u), su = std::sin(u);
      for (int j = 0; j < across; ++j) {
        const double v = 2 * kPi * j / across;
        const double ring = kMajor + kMinor * std::cos(v);
        const double x = ring * cu, y = ring * su, z = kMinor * std::sin(v);
        const double tx = x * c + z * s, tz = -x * s + z * c;
        const int column = static_cast<int>(std::floor(plane_.cx + tx * plane_.scale));
        const int row = static_cast<int>(std::floor(plane_.cy - y * plane_.scale));
        if (column < 0 || column >= space_.width || row < 0 || row >= space_.height) continue;
        const std::uint16_t depth = DepthOf(0.5 + 0.5 * tz / reach);
        std::uint16_t& cell =
            depths[static_cast<std::size_t>(row) * static_cast<std::size_t>(space_.width) +
                   static_cast<std::size_t>(column)];
        cell = std::max(cell, depth);
      }
    }
  }

 private:
  static constexpr double kMajor = 0.6;
  static constexpr double kMinor = 0.25;
  SceneSpace space_;
  Plane plane_;
};

}  // namespace

std::unique_ptr<Scene> MakeScene(std::string_view name, const SceneSpace& space) {
  if (name == "doughnut") return std::make_unique<Doughnut>(space);
  if (name == "sphere") return std::make_unique<Sphere>(space);
  if (name == "waves") return std::make_unique<Waves>(space);
  return nullptr;
}
