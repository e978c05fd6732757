#pragma once
// The rows of a depth picture from the top, as depths 0 (far) .. kHsrNear (near), scaled
// smoothly to the output's size: two of the picture's rows are held at a time, so memory does not
// grow with the height.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/cli_commands.h"

// The rows of the picture as it is, from the top, as depths.
class DepthSource {
 public:
  virtual ~DepthSource() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void NextRow(std::span<std::uint16_t> depths) = 0;
};

// Depths held in memory, width x height from the top; the vector outlives the source.
class MemoryDepths final : public DepthSource {
 public:
  MemoryDepths(int width, int height, const std::vector<std::uint16_t>& depths)
      : width_(width), height_(height), depths_(depths) {}
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void NextRow(std::span<std::uint16_t> row) override;

 private:
  int width_;
  int height_;
  const std::vector<std::uint16_t>& depths_;
  std::size_t next_ = 0;
};

// A PNG (grey, colour by its luma, palette by its index; alpha towards the far plane), a JPEG, WebP
// or 24/32-bit BMP (as a PNG of its colours), or a BMP of 1 to 8 bits (its index). Grey and colour
// take their format's whole range (white is near); palette pictures, whose indexes are depths in
// the program's pixels, run from index 0 (far) to the highest index they use (near).
std::unique_ptr<DepthSource> OpenDepthSource(const std::string& name);
// An 8-bit BMP's indexes over the whole range: index k as k x 257.
std::unique_ptr<DepthSource> OpenIndexSource(const std::string& name);

class DepthRows {
 public:
  // The picture's own size unless `size` is given.
  DepthRows(std::unique_ptr<DepthSource> source, std::optional<PictureSize> size, bool inverted);
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The next output row: Width() depths.
  void Next(std::span<std::uint16_t> row);

 private:
  void Advance();  // the source's next row into the pair held
  std::unique_ptr<DepthSource> source_;
  int width_ = 0;
  int height_ = 0;
  bool inverted_ = false;
  int next_ = 0;  // the output row Next makes
  // The source rows held: `below` is row `held_ - 1`, `above` row `held_ - 2`.
  std::vector<std::uint16_t> above_, below_;
  int held_ = 0;
  std::vector<std::int32_t> left_;     // by output column: the source column at its left
  std::vector<std::uint16_t> weight_;  // the weight of the column to its right, in 1 / 65536
};
