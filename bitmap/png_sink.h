#pragma once
// Rows of an 8-bit picture gathered for a palette PNG of all 256 entries, written whole when the
// picture is finished, with the palette in use then; a picture that ends before leaves no file.
#include <string>
#include <utility>
#include <vector>

#include "bitmap/row_sink.h"

class PngRowSink final : public RowSink {
 public:
  PngRowSink() = default;
  // For a file made under a temporary name: its failures give `shownAs`.
  explicit PngRowSink(std::string shownAs) : shownAs_(std::move(shownAs)) {}
  void Create(std::string_view name, const BmpHeaders& headers, const Palette& palette) override;
  void UsePalette(const Palette& palette) override { palette_ = &palette; }
  void WriteRow(std::span<const std::uint8_t> pixels, int width) override;
  void Flush() override {}
  void Finish() override;
  const BmpHeaders& Headers() const override { return headers_; }

 private:
  std::string shownAs_;
  std::string name_;
  BmpHeaders headers_;
  const Palette* palette_ = nullptr;
  std::vector<std::uint8_t> rows_;  // bottom row first, as they come
  int width_ = 0;
  int count_ = 0;
};
