#include "bitmap/row_source.h"

#include <algorithm>
#include <utility>

#include "bitmap/picture_writer.h"

MemoryPicture MakeMemoryPicture(int width, int height, std::vector<std::uint8_t> pixels,
                                const Palette& palette) {
  BmpHeaders headers;
  headers.file.bfType = kBmpType;
  headers.file.bfOffBits = kStandardRowsOffset;
  headers.info.biWidth = width;
  headers.info.biHeight = height;
  headers.info.biPlanes = 1;
  headers.info.biBitCount = 8;
  headers.info.biCompression = kBiRgb;
  headers.info.biClrUsed = kPaletteEntries;
  return MemoryPicture{HeadersAsWritten(headers), palette, std::move(pixels)};
}

void FileRows::Rewind() {
  file_.Seek(headers_.file.bfOffBits);
}

void FileRows::ReadPalette() {
  ReadPaletteOf(file_, headers_.info);
}

void FileRows::NextRow() {
  ReadRow(file_, headers_.info);
}

// An RLE8 pattern that closes its last row with end-of-line and then ends with end-of-bitmap has
// one code left after that row; a read that meets only such codes stores nothing, and the row
// would take the input's row as its pattern, so the pattern is read again from its start.
void FileRows::NextPatternRow() {
  const std::int32_t start = headers_.file.bfOffBits;
  if (file_.AtEnd()) file_.Seek(start);
  const std::int64_t before = file_.Position();
  ReadRow(file_, headers_.info);
  if (headers_.info.biCompression != kBiRle8 || !file_.AtEnd()) return;

  const std::int64_t consumed = file_.Position() - before;
  if (consumed < 2 || consumed > 4 || consumed % 2 != 0) return;
  // Such a read consumed one or two codes; it stored nothing when each was end-of-line or
  // end-of-bitmap.
  std::array<std::uint8_t, 4> codes{};
  file_.Seek(before);
  file_.Read(codes.data(), static_cast<std::size_t>(consumed));
  for (std::int64_t at = 0; at < consumed; at += 2) {
    if (codes.at(static_cast<std::size_t>(at)) != 0 ||
        codes.at(static_cast<std::size_t>(at + 1)) > 1) {
      return;
    }
  }
  file_.Seek(start);
  ReadRow(file_, headers_.info);
}

std::size_t FileRows::NextPatternRowInto(RowArray& target) {
  if (file_.AtEnd()) file_.Seek(headers_.file.bfOffBits);
  return ReadUncompressedRowInto(file_, headers_.info, target);
}

std::size_t FileRows::RowInto(int fromBottom, RowArray& target) const {
  const std::int64_t offset =
      headers_.file.bfOffBits + std::int64_t{fromBottom} * UncompressedRowBytes(headers_.info);
  return ReadUncompressedRowAt(file_, offset, headers_.info, target);
}

// A row as the program's BMP of the picture stores it: its pixels, padded to a multiple of 4 with
// its own first bytes (zeros past a row narrower than its padding).
std::size_t MemoryRows::RowInto(int fromBottom, RowArray& target) const {
  const auto width = static_cast<std::size_t>(picture_.Width());
  const auto padded = static_cast<std::size_t>(PaddedRowBytes(picture_.Width()));
  const auto fromTop = static_cast<std::size_t>(picture_.Height() - 1 - fromBottom);
  const auto row = picture_.pixels.begin() + static_cast<std::ptrdiff_t>(fromTop * width);
  std::copy_n(row, width, target.begin());
  for (std::size_t k = 0; width + k < padded; ++k) {
    target.at(width + k) = k < width ? row[static_cast<std::ptrdiff_t>(k)] : 0;
  }
  return padded;
}

// Past the last row nothing is stored.
void MemoryRows::NextRow() {
  if (next_ < picture_.Height()) RowInto(next_++, RowBuffer);
}

void MemoryRows::NextPatternRow() {
  NextPatternRowInto(RowBuffer);
}

std::size_t MemoryRows::NextPatternRowInto(RowArray& target) {
  if (next_ >= picture_.Height()) next_ = 0;
  return RowInto(next_++, target);
}
