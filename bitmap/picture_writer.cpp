#include "bitmap/picture_writer.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

std::int64_t PaddedRowBytes(std::int64_t width) {
  return (width + 3) / 4 * 4;
}

void SetSizesForRows(BmpHeaders& headers, std::int64_t rows) {
  constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();
  const std::int64_t pixels = PaddedRowBytes(std::max(headers.info.biWidth, 0)) * rows;
  headers.info.biSizeImage = static_cast<std::int32_t>(std::min(pixels, kLargest));
  headers.file.bfSize =
      static_cast<std::int32_t>(std::min(pixels + headers.file.bfOffBits, kLargest));
}

BmpHeaders HeadersAsWritten(const BmpHeaders& headers) {
  BmpHeaders written = headers;
  written.info.biSize = kInfoHeaderSize;  // the fields of a wider header are not written
  SetSizesForRows(written, std::max(written.info.biHeight, 0));
  return written;
}

PictureWriter::~PictureWriter() {
  if (!file_.IsOpen()) return;
  // The program is leaving on its own account (Ctrl-Break, a signal, a failed write); the file
  // keeps what the disk took, described by headers that the disk may still take.
  try {
    file_.Flush();
  } catch (...) {
    // A full disk: the rows it did not take are not counted below.
  }
  try {
    WriteEnd();
    file_.Close();
  } catch (...) {
    // Nothing more can be saved.
  }
}

void PictureWriter::Create(std::string_view name, const BmpHeaders& headers,
                           const Palette& palette) {
  headers_ = HeadersAsWritten(headers);
  palette_ = &palette;
  rows_ = 0;
  // An older file is written over, every byte up to the rows included. Only a far offset of the
  // rows (an input's odd header) is left to an emptied file, as a gap the system fills.
  constexpr std::int64_t kWrittenGap = std::int64_t{1} << 20;
  const std::int64_t gap = std::int64_t{headers_.file.bfOffBits} - kStandardRowsOffset;
  if (gap > kWrittenGap) {
    file_.Create(name, shownAs_);
  } else {
    file_.CreateOver(name, shownAs_);
  }
  WriteHeaders(file_, headers_);
  WritePalette(file_, *palette_, kPaletteEntries);
  if (gap > 0 && gap <= kWrittenGap) {
    const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(gap), 0);
    file_.Write(zeros.data(), zeros.size());
  }
  // On the disk before the first row, so that a disk that fills up still leaves a picture.
  file_.Flush();
  file_.Seek(headers_.file.bfOffBits);
}

void PictureWriter::UsePalette(const Palette& palette) {
  palette_ = &palette;
}

void PictureWriter::WriteRow(std::span<const std::uint8_t> pixels, int width) {
  const auto count = static_cast<std::size_t>(std::max(width, 0));
  file_.Write(pixels.first(count).data(), count);
  const auto padding = static_cast<std::size_t>(PaddedRowBytes(width)) - count;
  if (padding > 0) file_.Write(pixels.first(padding).data(), padding);
  ++rows_;
}

void PictureWriter::Flush() {
  file_.Flush();
}

void PictureWriter::Finish() {
  WriteEnd();
  file_.Close();
}

int PictureWriter::RowsStored() const {
  if (file_.IsNul()) return rows_;
  const std::int64_t rowBytes = PaddedRowBytes(headers_.info.biWidth);
  const std::int64_t stored = file_.StoredSize() - headers_.file.bfOffBits;
  if (rowBytes <= 0 || stored <= 0) return 0;
  return static_cast<int>(std::min<std::int64_t>(rows_, stored / rowBytes));
}

void PictureWriter::WriteEnd() {
  file_.Flush();
  const int rows = RowsStored();
  const std::int32_t height = headers_.info.biHeight;
  if (height > 0 && rows < height) {
    // Headers that claim rows the file lacks make every other reader refuse the file.
    BmpHeaders made = headers_;
    made.info.biHeight = rows;
    SetSizesForRows(made, rows);
    file_.Seek(0);
    WriteHeaders(file_, made);
  }
  // A part of a row that a full disk took goes, so that the file is as long as bfSize says.
  file_.EndAt(headers_.file.bfOffBits + PaddedRowBytes(headers_.info.biWidth) * rows);
  file_.Seek(kPaletteOffset);
  WritePalette(file_, *palette_, kPaletteEntries);
}
