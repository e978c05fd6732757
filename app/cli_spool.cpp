/*
 * Turns a depth picture into a temporary 8-bit BMP, and an 8-bit BMP into a palette PNG, one row
 * per step. DepthSpool's file lives only as long as the object, so Path() must not be used after
 * it. Both loops look for a stop signal every 64 rows.
 */
#include "app/cli_spool.h"

#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "app/cli_console.h"
#include "app/cli_hsr_output.h"
#include "app/cli_pictures.h"
#include "app/cli_streams.h"
#include "bitmap/bmp.h"
#include "bitmap/picture_limits.h"
#include "bitmap/picture_rows.h"
#include "bitmap/picture_writer.h"
#include "bitmap/png_rows.h"
#include "bitmap/row_reader.h"
#include "platform/files.h"
#include "platform/signals.h"
#include "shell/refusal.h"

namespace {

void PollStop() {
  if (EndSignalArrived()) FailCommand("interrupted", InterruptedStatus());
}

}  // namespace

DepthSpool::DepthSpool(const std::string& png, int depthMax) {
  const std::unique_ptr<PictureRows> reader = OpenPictureRows(png, kMaxWidth);
  PngPicture row = reader->Header();
  const int height = row.height;
  const std::int64_t bytes = PaddedRowBytes(row.width) * height + kStandardRowsOffset;
  if (bytes > INT32_MAX) {
    RefuseOperation(TooLargeWords(png, row.width, height,
                                  (INT32_MAX - kStandardRowsOffset) / PaddedRowBytes(row.width)));
  }
  // mkstemp rewrites the X's in place, so the name needs a writable, null-terminated buffer.
  std::string pattern = TemporaryFolder() + "/vorlax-depth-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    FailCommand("cannot make a temporary file in " + TemporaryFolder() + " for " + png + ": " +
                std::strerror(errno));
  }
  ::close(fd);
  path_ = name.data();
  NoteShownName(path_, png);

  // At height 1 the header describes a single row, which DepthPicture converts on each pass; the
  // full height was saved above for the output.
  row.height = 1;
  const std::size_t samples =
      static_cast<std::size_t>(row.width) * static_cast<std::size_t>(row.Channels());
  row.samples.assign(samples, 0);
  std::optional<HsrOutput> output;
  Palette palette{};
  for (int y = 0; y < height; ++y) {
    if (y % 64 == 0) PollStop();
    reader->NextRow(row.samples);
    const MemoryPicture depths = DepthPicture(row, depthMax);
    // The palette is known only once a row is converted, so the output is opened here, and the
    // first row's palette serves the whole file.
    if (!output) {
      palette = depths.palette;
      output.emplace(path_, png,
                     HsrOutput::Layout{PictureKind::Bmp, row.width, height, false, &palette});
    }
    output->WriteRow(depths.pixels);
  }
  output->Finish();
}

DepthSpool::~DepthSpool() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

void ConvertBmpToPng(const std::string& bmp, const std::string& png, const std::string& shownAs) {
  BinaryFile file;
  file.OpenRead(bmp);
  BmpHeaders headers;
  ReadHeaders(file, headers);
  std::array<std::uint8_t, 4 * kPaletteEntries> entries{};
  file.Read(entries.data(), entries.size());
  Palette palette{};
  for (std::size_t k = 0; k < palette.size(); ++k) {
    palette.at(k) = RGBQUAD{entries[4 * k], entries[4 * k + 1], entries[4 * k + 2], 0};
  }
  const int width = headers.info.biWidth;
  const int height = headers.info.biHeight;
  PngRowWriter writer(png, {width, height, PngRowWriter::Colour::Palette, 8, &palette}, shownAs);
  const std::int64_t stored = PaddedRowBytes(width);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(stored));
  for (int y = 0; y < height; ++y) {
    if (y % 64 == 0) PollStop();
    // BMP rows run from the bottom up: with height 3, y = 0 reads 2 * stored past bfOffBits and y
    // = 2 reads at bfOffBits itself.
    file.ReadAt(headers.file.bfOffBits + (height - 1 - y) * stored, row.data(), row.size());
    // Drops the padding to four bytes: a row of width 5 is stored in 8 bytes and passes on 5.
    writer.WriteRow(std::span(row).first(static_cast<std::size_t>(width)));
  }
  writer.Finish();
  file.Close();
}
