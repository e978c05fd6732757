/*
 * Writes finished rows, given from the top, to a PNG through PngRowWriter or to an 8-bit BMP
 * directly. Whether png_ is set decides the path in each method. All rows must be written before
 * Finish, since BMP rows are filled in from the end of the file backwards.
 */
#include "app/cli_hsr_output.h"

#include <algorithm>

#include "bitmap/picture_writer.h"

HsrOutput::HsrOutput(const std::string& path, const std::string& shownAs, const Layout& layout)
    : layout_(layout) {
  if (layout.kind == PictureKind::Png) {
    PngRowWriter::Layout png;
    png.width = layout.width;
    png.height = layout.height;
    png.colour = layout.trueColour ? PngRowWriter::Colour::Rgb : PngRowWriter::Colour::Palette;
    png.palette = layout.palette;
    png_ = std::make_unique<PngRowWriter>(path, png, shownAs);
    return;
  }
  headers_.file.bfType = kBmpType;
  headers_.file.bfOffBits = kStandardRowsOffset;
  headers_.info.biSize = kInfoHeaderSize;
  headers_.info.biWidth = layout.width;
  headers_.info.biHeight = layout.height;
  headers_.info.biPlanes = 1;
  headers_.info.biBitCount = 8;
  headers_.info.biCompression = kBiRgb;
  headers_.info.biClrUsed = kPaletteEntries;
  SetSizesForRows(headers_, layout.height);
  bmp_.Create(path, shownAs);
  WriteHeaders(bmp_, headers_);
  WritePalette(bmp_, *layout.palette, kPaletteEntries);
  padded_.resize(static_cast<std::size_t>(PaddedRowBytes(layout.width)));
}

void HsrOutput::WriteRow(std::span<const std::uint8_t> row) {
  if (png_) {
    png_->WriteRow(row);
    return;
  }
  // Padded with the row's own first bytes, as the program's pictures are.
  const auto width = static_cast<std::size_t>(layout_.width);
  std::copy_n(row.begin(), width, padded_.begin());
  // Five pixels padded to eight bytes repeat bytes 0, 1 and 2; a row one pixel wide has only one
  // byte to repeat, and the rest are 0.
  for (std::size_t k = width; k < padded_.size(); ++k)
    padded_[k] = k - width < width ? row[k - width] : 0;
  // With three rows, the first given lands in place 2, then 1, then 0.
  const std::int64_t fromBottom = layout_.height - 1 - next_++;
  bmp_.Seek(kStandardRowsOffset + fromBottom * static_cast<std::int64_t>(padded_.size()));
  bmp_.Write(padded_.data(), padded_.size());
}

void HsrOutput::Finish() {
  if (png_) {
    png_->Finish();
    return;
  }
  bmp_.Close();
}
