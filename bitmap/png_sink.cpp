/*
 * Keeps the rows of a picture in one buffer in the order they come and, on Finish, turns them over
 * for WritePngFile. Create comes first, as it empties the buffer and sets the width WriteRow fits
 * each row to. The palette is held by address, so it must live until Finish.
 */
#include "bitmap/png_sink.h"

#include <algorithm>
#include <cstddef>

#include "bitmap/png_file.h"

void PngRowSink::Create(std::string_view name, const BmpHeaders& headers, const Palette& palette) {
  name_ = std::string(name);
  headers_ = HeadersAsWritten(headers);
  palette_ = &palette;
  width_ = std::max(headers_.info.biWidth, 0);
  count_ = 0;
  rows_.clear();
  rows_.reserve(static_cast<std::size_t>(width_) *
                static_cast<std::size_t>(std::max(headers_.info.biHeight, 0)));
}

void PngRowSink::WriteRow(std::span<const std::uint8_t> pixels, int width) {
  const auto row = pixels.first(static_cast<std::size_t>(std::clamp(width, 0, width_)));
  rows_.insert(rows_.end(), row.begin(), row.end());
  // A short row is filled out with zeros: at width_ 5, a first row of 3 pixels leaves 5 bytes.
  rows_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(++count_), 0);
}

void PngRowSink::Finish() {
  // The PNG holds its rows from the top.
  std::vector<std::uint8_t> fromTop(rows_.size());
  const auto width = static_cast<std::size_t>(width_);
  for (int b = 0; b < count_; ++b) {
    const auto source = rows_.begin() + static_cast<std::ptrdiff_t>(b * width);
    // Of 3 rows, b = 0 lands in place 2.
    std::copy_n(source, width,
                fromTop.begin() + static_cast<std::ptrdiff_t>((count_ - 1 - b) * width));
  }
  WritePngFile(name_, width_, count_, fromTop, *palette_, shownAs_);
}
