#pragma once
// Where the rows of an 8-bit picture go, bottom row first, and its palette once the picture is
// finished: a BMP file (PictureWriter) or another picture format.
#include <cstdint>
#include <span>
#include <string_view>

#include "bitmap/bmp.h"

class RowSink {
 public:
  virtual ~RowSink() = default;

  // The picture `name` with `headers` (as an 8-bit BMP of it would have them) and `palette`,
  // which is read again when the picture ends, so that the colours being chosen go in as they
  // stand.
  virtual void Create(std::string_view name, const BmpHeaders& headers, const Palette& palette) = 0;
  virtual void UsePalette(const Palette& palette) = 0;
  // A row of `width` pixels from the start of `pixels`, which hold at least its stored bytes.
  virtual void WriteRow(std::span<const std::uint8_t> pixels, int width) = 0;
  virtual void Flush() = 0;  // every row written is kept, for a wait on the user
  virtual void Finish() = 0;
  // The headers as an 8-bit BMP of the whole picture states them: biSize 40, its real sizes.
  virtual const BmpHeaders& Headers() const = 0;
};

// `headers` as such a picture's own: biSize 40, and the sizes of all its rows, padded.
BmpHeaders HeadersAsWritten(const BmpHeaders& headers);
