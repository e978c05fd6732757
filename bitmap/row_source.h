#pragma once
// Where the rows of a hide's pictures come from, bottom row first: a BMP file through the row
// reader (FileRows), or an 8-bit picture already in memory (MemoryRows, a PNG's pixels).
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bitmap/bmp.h"
#include "bitmap/row_reader.h"
#include "platform/files.h"

using RowArray = std::array<std::uint8_t, kRowBufferSize>;

// An 8-bit picture in memory, with the headers a BMP file of it would have.
struct MemoryPicture {
  BmpHeaders headers;
  Palette palette{};
  std::vector<std::uint8_t> pixels;  // width x height, rows from the top

  int Width() const { return headers.info.biWidth; }
  int Height() const { return headers.info.biHeight; }
};
// The picture of these pixels (rows from the top) and palette, as the program's 8-bit BMP.
MemoryPicture MakeMemoryPicture(int width, int height, std::vector<std::uint8_t> pixels,
                                const Palette& palette);

class RowSource {
 public:
  virtual ~RowSource() = default;
  virtual void Rewind() = 0;       // to the bottom row
  virtual void ReadPalette() = 0;  // into FilePalette, as the file's own palette is read
  // The next row into RowBuffer, as ReadRow reads it.
  virtual void NextRow() = 0;
  // The same for a pattern, whose rows start again at the bottom once they run out.
  virtual void NextPatternRow() = 0;
  // The same for an uncompressed pattern's rows, into `target`: the positions stored, 0 .. n - 1.
  virtual std::size_t NextPatternRowInto(RowArray& target) = 0;
  // Whether RowInto can read the rows of an uncompressed picture in any order, on several
  // threads at once.
  virtual bool RowsAnywhere() const = 0;
  // Row `fromBottom` (0: the bottom row) into `target`: the positions stored, 0 .. n - 1.
  virtual std::size_t RowInto(int fromBottom, RowArray& target) const = 0;
};

class FileRows final : public RowSource {
 public:
  // The file, open and behind its headers; headers as read and checked.
  FileRows(BinaryFile& file, const BmpHeaders& headers) : file_(file), headers_(headers) {}
  void Rewind() override;
  void ReadPalette() override;
  void NextRow() override;
  void NextPatternRow() override;
  std::size_t NextPatternRowInto(RowArray& target) override;
  bool RowsAnywhere() const override { return file_.IsRegular(); }
  std::size_t RowInto(int fromBottom, RowArray& target) const override;

 private:
  BinaryFile& file_;
  const BmpHeaders& headers_;
};

class MemoryRows final : public RowSource {
 public:
  explicit MemoryRows(const MemoryPicture& picture) : picture_(picture) {}
  void Rewind() override { next_ = 0; }
  void ReadPalette() override { FilePalette = picture_.palette; }
  void NextRow() override;
  void NextPatternRow() override;
  std::size_t NextPatternRowInto(RowArray& target) override;
  bool RowsAnywhere() const override { return true; }
  std::size_t RowInto(int fromBottom, RowArray& target) const override;

 private:
  const MemoryPicture& picture_;
  int next_ = 0;
};
