#pragma once
// Reads pixel rows of 1-, 4- and 8-bit uncompressed and RLE8 files into RowBuffer.
#include <array>
#include <cstdint>

#include "bitmap/bmp.h"
#include "platform/files.h"

inline constexpr int kMaxWidth = 4096;                // widest picture the program takes
inline constexpr int kRowBufferSize = kMaxWidth + 1;  // positions 0 .. 4096

extern std::array<std::uint8_t, kRowBufferSize> RowBuffer;
extern std::array<std::uint8_t, 2> RlePair;  // count, value of the RLE8 code being decoded

// Any other compression ends the program (exit code 1) with "Unable to use this compressed file"
// as the last line of its text screen; nothing is read.
void ReadRow(BinaryFile& file, const BITMAPINFOHEADER& info);

// An uncompressed row as ReadRow reads it, into a buffer of the caller's; gives the number of
// positions it stored, which are always 0 .. count - 1.
std::size_t ReadUncompressedRowInto(BinaryFile& file, const BITMAPINFOHEADER& info,
                                    std::array<std::uint8_t, kRowBufferSize>& target);
// The same for the row whose bytes begin at `offset` (ReadAt: the file's position is left as it
// is), safe on several threads at once.
std::size_t ReadUncompressedRowAt(const BinaryFile& file, std::int64_t offset,
                                  const BITMAPINFOHEADER& info,
                                  std::array<std::uint8_t, kRowBufferSize>& target);

// Bytes of every row of an uncompressed 1-, 4- or 8-bit picture (each read stores the same
// positions of RowBuffer); 0 for any other picture, whose rows differ in length or store nothing.
std::int64_t UncompressedRowBytes(const BITMAPINFOHEADER& info);
