#include "engine/hide.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "bitmap/bmp.h"
#include "bitmap/row_reader.h"
#include "display/file_display.h"
#include "display/graphics.h"
#include "display/modes.h"
#include "display/palette.h"
#include "display/palette_controls.h"
#include "engine/rows.h"
#include "platform/files.h"
#include "shell/console.h"
#include "shell/refusal.h"
#include "shell/settings.h"

namespace {

// Bytes of one output row in the file: the pixels, padded to a multiple of 4.
std::int64_t PaddedRowBytes(int width) {
  return (static_cast<std::int64_t>(width) + 3) / 4 * 4;
}

void RequireUsablePicture(const BITMAPINFOHEADER& info, const std::string& name) {
  // Uncompressed rows exist for 1, 4 and 8 bits only: with any other count no row would be read
  // and every output row would repeat what the buffer last held.
  const bool rowsReadable = info.biCompression != kBiRgb || info.biBitCount == 1 ||
                            info.biBitCount == 4 || info.biBitCount == 8;
  if (info.biBitCount > 8 || !rowsReadable) {
    RefuseOperation(name + " has " + std::to_string(info.biBitCount) +
                    " bits per pixel: pictures of 1, 4 or 8 bits can be used");
  }
  RequireReadableWidth(info, name);
  if (info.biWidth <= 0) {
    RefuseOperation(name + " is " + std::to_string(info.biWidth) +
                    " pixels wide: pictures must be 1 to " + std::to_string(kMaxWidth) +
                    " pixels wide");
  }
}

void RequireUsableRepeatScale() {
  const int repeat = CurrentSettings.RepeatScale;
  if (repeat < 1 || repeat > kMaxWidth) {
    RefuseOperation("Repeat scale " + std::to_string(repeat) + " cannot be used: it must be 1 to " +
                    std::to_string(kMaxWidth));
  }
}

void RequireOtherFile(const std::string& output, const std::string& other, const char* role) {
  if (SameFile(output, other)) {
    RefuseOperation("Output " + output + " is the " + role + " file " + other +
                    ": change the output name");
  }
}

// Where the output's rows start: the input's bfOffBits, or past the palette when that offset
// would put the palette over the first rows.
std::int32_t OutputRowsOffset(const BmpHeaders& input) {
  const std::int32_t paletteEnd = kPaletteOffset + 4 * PaletteEntryCount(input.info.biBitCount);
  return std::max(input.file.bfOffBits, paletteEnd);
}

// The output's headers: the input's, with 8 bits per pixel, no compression, its own size. Once
// RequireFileSize has passed, the size fits 32 bits, but W x H alone need not: for a top-down
// input with a large bfOffBits it lies below the 32-bit range until the offset is added.
BmpHeaders OutputHeaders(const BmpHeaders& input, std::int32_t rowsOffset) {
  BmpHeaders output = input;
  output.file.bfOffBits = rowsOffset;
  output.file.bfSize = static_cast<std::int32_t>(
      static_cast<std::int64_t>(input.info.biWidth) * input.info.biHeight + rowsOffset);
  output.info.biBitCount = 8;
  output.info.biCompression = kBiRgb;
  return output;
}

// The file as written, padding included, must stay within what a BMP's 32-bit sizes describe.
void RequireFileSize(const BmpHeaders& input, std::int32_t rowsOffset, const std::string& name) {
  const std::int64_t size = PaddedRowBytes(input.info.biWidth) * input.info.biHeight + rowsOffset;
  if (size > std::numeric_limits<std::int32_t>::max() ||
      size < std::numeric_limits<std::int32_t>::min()) {
    RefuseOperation(name + " is too large: " + std::to_string(input.info.biWidth) + " x " +
                    std::to_string(input.info.biHeight) + " pixels exceed a BMP file's size");
  }
}

// The next pattern row into RowBuffer. The pattern starts again at its bottom row when it runs
// out. An RLE8 pattern that closes its last row with end-of-line and then ends with end-of-bitmap
// has one code left after that row; a read that meets only such codes stores nothing, and the
// row would take the input's row as its pattern, so the pattern is read again from its start.
void ReadPatternRow(BinaryFile& pattern) {
  const std::int32_t start = PatternHeaders.file.bfOffBits;
  if (pattern.AtEnd()) pattern.Seek(start);
  const std::int64_t before = pattern.Position();
  ReadRow(pattern, PatternHeaders.info);
  if (PatternHeaders.info.biCompression != kBiRle8 || !pattern.AtEnd()) return;

  const std::int64_t consumed = pattern.Position() - before;
  if (consumed < 2 || consumed > 4 || consumed % 2 != 0) return;
  // Such a read consumed one or two codes; it stored nothing when each was end-of-line or
  // end-of-bitmap.
  std::array<std::uint8_t, 4> codes{};
  pattern.Seek(before);
  pattern.Read(codes.data(), static_cast<std::size_t>(consumed));
  for (std::int64_t at = 0; at < consumed; at += 2) {
    if (codes.at(static_cast<std::size_t>(at)) != 0 ||
        codes.at(static_cast<std::size_t>(at + 1)) > 1) {
      return;
    }
  }
  pattern.Seek(start);
  ReadRow(pattern, PatternHeaders.info);
}

void WriteOutputRow(BinaryFile& output, int width) {
  output.Write(RowBuffer.data(), static_cast<std::size_t>(width));
  const int padding = static_cast<int>(PaddedRowBytes(width)) - width;
  if (padding > 0) output.Write(RowBuffer.data(), static_cast<std::size_t>(padding));
}

void MarkProgress(int row, bool diskVid) {
  if (diskVid) {
    MoveCursor(1, 25);
    WriteNumber(row);
    WriteLineEnd();
  } else {
    WritePixel(row / 4, 0, row % 256);
  }
}

}  // namespace

void CreateHiddenOutput(std::string_view inputName, std::string_view patternName,
                        std::string_view outputName) {
  const std::string input(inputName);
  const std::string pattern(patternName);
  const bool diskVid = CurrentSettings.ScreenMode == "DiskVid";
  const std::string output = diskVid ? std::string("NUL") : std::string(outputName);

  RequireGraphicsDriver();
  // Creating the output would empty the very file that is about to be read.
  RequireOtherFile(output, input, "input");
  RequireOtherFile(output, pattern, "pattern");

  // The headers are read and checked first, so that a picture the run cannot take is refused
  // before the screen is opened and before the output file is created.
  BinaryFile inputFile;
  BinaryFile patternFile;
  BinaryFile outputFile;
  inputFile.OpenRead(input);
  patternFile.OpenRead(pattern);
  ReadFileHeader(inputFile, InputHeaders.file);
  ReadFileHeader(patternFile, PatternHeaders.file);
  ReadInfoHeader(inputFile, InputHeaders.info);
  ReadInfoHeader(patternFile, PatternHeaders.info);
  RequireUsablePicture(InputHeaders.info, input);
  RequireUsablePicture(PatternHeaders.info, pattern);
  RequireUsableRepeatScale();
  const std::int32_t rowsOffset = OutputRowsOffset(InputHeaders);
  RequireFileSize(InputHeaders, rowsOffset, input);

  if (!diskVid) {
    // Shows the input (and reads its headers and palette again); the run draws over it.
    const BmpHeaders checked = InputHeaders;
    ShowBmpFile(input);
    InputHeaders = checked;
    // A run that nobody could see or recolour would still wait for the palette keys.
    RequireOpenGraphicsScreen();
  }

  outputFile.Create(output);
  const BmpHeaders outputHeaders = OutputHeaders(InputHeaders, rowsOffset);
  InputHeaders.file.bfSize = outputHeaders.file.bfSize;
  WriteHeaders(outputFile, outputHeaders);
  ReadFilePalette(patternFile, PaletteEntryCount(PatternHeaders.info.biBitCount));
  inputFile.Seek(InputHeaders.file.bfOffBits);
  patternFile.Seek(PatternHeaders.file.bfOffBits);
  outputFile.Seek(rowsOffset);

  const int width = InputHeaders.info.biWidth;
  const int height = InputHeaders.info.biHeight;
  CurrentRow = RowGeometry{width, width / 2, CurrentSettings.RepeatScale / 2, height - 1};
  int rowsWritten = 0;

  for (int row = height - 1; row >= 0 && !CurrentSettings.StopRequested; --row) {
    CurrentRow.row = row;
    ReadPatternRow(patternFile);
    MakePatternRow();
    ReadRow(inputFile, InputHeaders.info);
    MakeDepthRow();
    MarkProgress(row, diskVid);
    ComputeHiddenRow();
    if (!diskVid && 5LL * row > 4LL * height) StampCaption(row, width);
    WriteOutputRow(outputFile, width);
    ++rowsWritten;
    PollStopKey();
  }

  inputFile.Close();
  patternFile.Close();
  CurrentSettings.StopRequested = false;
  for (int i = 0; i < 256; ++i) {
    const auto level = static_cast<std::uint8_t>(i);
    SetOutputPaletteEntry(i, level, level, level);
  }
  if (!diskVid) {
    DrawFocusDots();
    PaletteControls();
  }

  if (height > 0 && rowsWritten < height) {
    // A stopped run: the headers describe the rows that were made, so every reader opens them.
    BmpHeaders made = outputHeaders;
    made.info.biHeight = rowsWritten;
    made.info.biSizeImage = static_cast<std::int32_t>(std::min<std::int64_t>(
        PaddedRowBytes(width) * rowsWritten, std::numeric_limits<std::int32_t>::max()));
    made.file.bfSize = width * rowsWritten + rowsOffset;
    outputFile.Seek(0);
    WriteHeaders(outputFile, made);
  }
  outputFile.Seek(kPaletteOffset);
  WritePalette(outputFile, OutputPalette, PaletteEntryCount(InputHeaders.info.biBitCount));
  outputFile.Close();
  if (!diskVid) CloseGraphicsScreen();
  CurrentSettings.OutputMade = true;
}
