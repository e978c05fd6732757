// Arbitrary bytes as a picture the command line reads: told apart by their first bytes, then a
// PNG's, JPEG's, WebP's or true-colour BMP's rows read to the end, each row checked against what
// the header promised (samples within the depth and the palette, as many rows as the height, none
// after). The program's own ways out (a refused picture, a run-time error for a failed read) are
// expected outcomes; anything else (a sanitizer report, another exception, a hang, a large
// allocation) is a fault. BMPs of 1 to 8 bits go to the program's reader, which bmp_fuzz covers.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/picture_rows.h"
#include "bitmap/row_reader.h"
#include "fuzz/fuzz_input.h"
#include "platform/exit.h"
#include "shell/refusal.h"

namespace {

void ReadRows() {
  const PictureFormat format = PictureFormatOf(fuzz_input::name);
  if (format == PictureFormat::Bmp && !IsTrueColourBmp(fuzz_input::name)) return;
  const std::unique_ptr<PictureRows> reader = OpenPictureRows(fuzz_input::name, kMaxWidth);
  const PngPicture& header = reader->Header();
  if (header.width < 1 || header.width > kMaxWidth || header.height < 1) std::abort();
  if (header.bitDepth < 1 || header.bitDepth > 16 || !header.samples.empty()) std::abort();
  std::vector<std::uint16_t> row(static_cast<std::size_t>(header.width) *
                                 static_cast<std::size_t>(header.Channels()));
  int rows = 0;
  while (reader->NextRow(row)) {
    for (const std::uint16_t sample : row) {
      if (sample > header.MaxValue()) std::abort();
      if (header.colourType == kPngPalette && sample >= header.paletteEntries) std::abort();
    }
    if (++rows > header.height) std::abort();
  }
  if (rows != header.height) std::abort();
  if (reader->NextRow(row)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_input::Prepare("picture_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_input::Write(data, size);
  try {
    ReadRows();
  } catch (const ProgramExit&) {
  } catch (const OperationRefused&) {
  }
  return 0;
}
