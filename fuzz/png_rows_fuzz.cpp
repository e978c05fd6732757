// Arbitrary bytes as a PNG file, read the way the program reads its PNG pictures: the header,
// palette and tRNS, then every row with NextRow. The program's own ways out (a refused picture, a
// run-time error for a failed read) are expected outcomes; anything else (a sanitizer report,
// another exception, a hang, a large allocation) is a fault. A refused input is read again with
// its chunks' CRCs made right, so that mutated image data gets past the checks to the decoding.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bitmap/png_rows.h"
#include "bitmap/row_reader.h"
#include "fuzz/fuzz_input.h"
#include "platform/exit.h"
#include "shell/refusal.h"

namespace {

void ReadRows() {
  PngRowReader reader(fuzz_input::name, kMaxWidth);
  const PngPicture& header = reader.Header();
  std::vector<std::uint16_t> row(static_cast<std::size_t>(header.width) *
                                 static_cast<std::size_t>(header.Channels()));
  int rows = 0;
  while (reader.NextRow(row)) {
    // Samples stay within the depth, and a palette picture's within its palette.
    for (const std::uint16_t sample : row) {
      if (sample > header.MaxValue()) std::abort();
      if (header.colourType == kPngPalette && sample >= header.paletteEntries) std::abort();
    }
    ++rows;
  }
  if (rows != header.height) std::abort();
}

// True when the reading was refused or ended the program.
bool RefusedWhenRead() {
  try {
    ReadRows();
  } catch (const ProgramExit&) {
    return true;
  } catch (const OperationRefused&) {
    return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_input::Prepare("png_rows_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_input::Write(data, size);
  if (!RefusedWhenRead()) return 0;
  const std::vector<std::uint8_t> fixed = fuzz_input::WithRightPngCrcs(data, size);
  if (std::equal(fixed.begin(), fixed.end(), data)) return 0;
  fuzz_input::Write(fixed.data(), fixed.size());
  RefusedWhenRead();
  return 0;
}
