#pragma once
// The hidden-surface stereogram of the command line: each point of a row linked symmetrically
// around its own position (so nothing is drawn shifted sideways), only where both eyes see it,
// with links kept on slopes that rise along the row; positions left unlinked take the pattern's
// own colour there, so no run of one colour appears. Links may be made on a grid finer than the
// pixels (oversampling), for more depth levels than whole-pixel separations give.
#include <cstdint>
#include <span>
#include <vector>

// Depth samples from far (0, the far plane) to near (kHsrNear, the near plane).
inline constexpr int kHsrNear = 65535;
inline constexpr int kHsrMaxOversample = 8;

// The viewing geometry, in output pixels.
struct HsrGeometry {
  int width = 0;       // output pixels in a row
  int oversample = 1;  // grid positions per pixel, 1 .. kHsrMaxOversample
  // The separation of the far plane: half the eye separation, in pixels.
  double farSeparation = 120.0;
  // mu: a point at depth z (0 .. 1) lies mu x z of the way from the far plane towards the eyes;
  // the near plane's separation is then farSeparation x 2 (1 - mu) / (2 - mu).
  double depthOfField = 1.0 / 3.0;
};

// The separation of a depth, on the grid (pixels x oversample): round(N E (1 - mu z) / (2 - mu z))
// with E twice the far separation and z = depth / kHsrNear.
int HsrSeparation(const HsrGeometry& geometry, int depth);

// Makes rows one after another; keeps its working rows, so one maker serves one thread.
// Spans of the wrong size, an empty pattern and a geometry out of range (width below 1,
// oversample outside 1 .. kHsrMaxOversample, farSeparation not above 0, depthOfField outside
// 0 .. 1) throw std::invalid_argument. A depthOfField of 0 puts every depth on the far plane.
class HsrRowMaker {
 public:
  explicit HsrRowMaker(const HsrGeometry& geometry);

  // One row. depth: geometry.width samples 0 .. kHsrNear. pattern: the pattern's row for this
  // output row (at least one colour); a grid position X left unlinked takes
  // pattern[(X / oversample) mod pattern.size()].
  // Indexed: the pattern holds palette indexes 0 .. 255; out (width bytes) takes at each pixel the
  // grid position nearest its centre.
  void MakeIndexed(std::span<const std::uint16_t> depth, std::span<const std::uint32_t> pattern,
                   std::span<std::uint8_t> out);
  // Rgb: the pattern holds 0xRRGGBB; out (width x 3 bytes, R G B) takes at each pixel the mean
  // of its grid positions, rounded.
  void MakeRgb(std::span<const std::uint16_t> depth, std::span<const std::uint32_t> pattern,
               std::span<std::uint8_t> out);

 private:
  // The grid's colours for one row: depth spread on the grid, links made, colours laid.
  void MakeColours(std::span<const std::uint16_t> depth, std::span<const std::uint32_t> pattern);
  void SpreadDepth(std::span<const std::uint16_t> depth);
  void FindRightHorizons();
  bool Hidden(int position, double step, int& obstacle) const;
  void Link();
  void LayColours(std::span<const std::uint32_t> pattern);
  void LayPixels(std::span<const std::uint32_t> pattern);  // at oversample 1

  HsrGeometry geometry_;
  int grid_ = 0;  // grid positions in a row
  // A sight line from depth d rises (2 kHsrNear - mu d) stepScale_ depth units a position.
  double stepScale_ = 0.0;    // 0 with no depth of field
  std::int32_t slowest_ = 0;  // a whole number of depth units no sight line rises slower than
  std::vector<std::int32_t> separation_;  // by depth, kHsrNear + 1 entries, on the grid
  // The most any separation reaches left (s / 2) and right (the rest) of its position.
  int widestHalf_ = 0;
  int widestRest_ = 0;
  std::vector<std::uint16_t> gridDepth_;  // the row's depth on a grid finer than the pixels
  const std::uint16_t* depth_ = nullptr;  // the row's depth on the grid: the input at oversample 1
  // By position, the most that any position to its left (right) stands above a line falling
  // from it at slowest_ a position: where both are below a point, nothing can hide it.
  std::vector<std::int32_t> leftHorizon_;
  std::vector<std::int32_t> rightHorizon_;
  std::vector<std::int32_t> same_;      // the position each grid position takes its colour from
  std::vector<std::uint32_t> colours_;  // the grid's colours
};
