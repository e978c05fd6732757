// Arbitrary bytes as a PNG file, read the way the program reads its PNG pictures: the header,
// palette and tRNS, then every row with NextRow. The program's own ways out (a refused picture, a
// run-time error for a failed read) are expected outcomes; anything else (a sanitizer report,
// another exception, a hang, a large allocation) is a fault. A refused input is read again with
// its chunks' CRCs made right, so that mutated image data gets past the checks to the decoding.
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bitmap/png_rows.h"
#include "bitmap/row_reader.h"
#include "platform/exit.h"
#include "shell/refusal.h"

namespace {

int inputFd = -1;
std::string inputName;  // the name the file layer opens: the memory file, else a temporary file

void RemoveTemporaryFile() {
  std::remove(inputName.c_str());
}

void PrepareInputFile() {
  inputFd = memfd_create("png_rows_fuzz", 0);
  if (inputFd >= 0) {
    inputName = "/proc/self/fd/" + std::to_string(inputFd);
    if (std::filesystem::exists(inputName)) return;
    close(inputFd);
  }
  inputName = (std::filesystem::temp_directory_path() / "png_rows_fuzz_XXXXXX").string();
  inputFd = mkstemp(inputName.data());
  if (inputFd < 0) {
    std::perror("png_rows_fuzz: temporary file");
    std::abort();
  }
  std::atexit(RemoveTemporaryFile);
}

void WriteInput(const std::uint8_t* data, std::size_t size) {
  if (ftruncate(inputFd, 0) != 0) std::abort();
  std::size_t done = 0;
  while (done < size) {
    const ssize_t put = pwrite(inputFd, data + done, size - done, static_cast<off_t>(done));
    if (put <= 0) std::abort();
    done += static_cast<std::size_t>(put);
  }
}

// The input with every whole chunk's CRC made to fit its type and data.
std::vector<std::uint8_t> WithRightCrcs(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    const std::uint64_t length = std::uint64_t{bytes[at]} << 24 |
                                 std::uint64_t{bytes[at + 1]} << 16 |
                                 std::uint64_t{bytes[at + 2]} << 8 | bytes[at + 3];
    if (length > bytes.size() - at - 12) break;
    const auto covered = static_cast<uInt>(length + 4);
    const uLong crc = crc32(0, bytes.data() + at + 4, covered);
    const std::size_t end = at + 8 + static_cast<std::size_t>(length);
    for (int k = 0; k < 4; ++k) bytes[end + k] = static_cast<std::uint8_t>(crc >> (24 - 8 * k));
    at = end + 4;
  }
  return bytes;
}

void ReadRows() {
  PngRowReader reader(inputName, kMaxWidth);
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
  PrepareInputFile();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WriteInput(data, size);
  if (!RefusedWhenRead()) return 0;
  const std::vector<std::uint8_t> fixed = WithRightCrcs(data, size);
  if (std::equal(fixed.begin(), fixed.end(), data)) return 0;
  WriteInput(fixed.data(), fixed.size());
  RefusedWhenRead();
  return 0;
}
