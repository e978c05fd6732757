#pragma once
// An 8-bit picture file being written: headers first, rows bottom row first, the palette last.
// The file is a picture from its first row on: its headers and a palette are in it before the
// rows, and a run that ends before Finish (a stop, Ctrl-Break, a terminating signal, a failed
// write) still leaves headers that describe the rows it holds and the palette meant for it so far.
// Its two sizes are always the writer's own: biSizeImage is the padded rows' bytes, bfSize the
// length of the file, and the file ends there.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "bitmap/bmp.h"
#include "bitmap/row_sink.h"
#include "platform/files.h"

class PictureWriter final : public RowSink {
 public:
  PictureWriter() = default;
  // For a file made under a temporary name: its failures give `shownAs`.
  explicit PictureWriter(std::string shownAs) : shownAs_(std::move(shownAs)) {}
  ~PictureWriter() override;  // an unfinished file is ended as a picture of the rows it holds
  PictureWriter(const PictureWriter&) = delete;
  PictureWriter& operator=(const PictureWriter&) = delete;

  // Creates the file (an existing one is emptied) with `headers` (biSize is written as 40, the
  // sizes as the rows make them, and the rows go to bfOffBits) and `palette`, which is read again
  // whenever the file ends, so that the colours the user is choosing go in as they stand.
  void Create(std::string_view name, const BmpHeaders& headers, const Palette& palette) override;
  void UsePalette(const Palette& palette) override;
  // A row of `width` pixels from the start of `pixels`, padded to a multiple of 4 with the row's
  // own first bytes.
  void WriteRow(std::span<const std::uint8_t> pixels, int width) override;
  void Flush() override;  // every row written is in the file, for a wait on the user
  // Headers for the rows written (when fewer than the headers claim), the palette, closed.
  void Finish() override;

  int RowsWritten() const { return rows_; }
  const BmpHeaders& Headers() const override { return headers_; }  // as written at the start

 private:
  int RowsStored() const;  // rows written that the system has taken whole
  void WriteEnd();
  std::string shownAs_;
  BinaryFile file_;
  BmpHeaders headers_;
  const Palette* palette_ = nullptr;
  int rows_ = 0;
};

// Bytes of a stored row of 8-bit pixels: the pixels, padded to a multiple of 4.
std::int64_t PaddedRowBytes(std::int64_t width);

// `headers` of a file of 8-bit rows that holds `rows` of them: biSizeImage their padded bytes,
// bfSize the file's length (each at most what 32 bits hold).
void SetSizesForRows(BmpHeaders& headers, std::int64_t rows);
