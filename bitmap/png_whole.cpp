/*
 * Compresses a grey picture on several threads and writes it as a PNG. The threads draw run
 * numbers from one shared counter, and each result goes into its own place in a list. Once all
 * threads are joined, the calling thread alone strings the results together in picture order
 * between a zlib header and checksum. Only then is the file created and the stream cut into IDAT
 * chunks.
 */
#include "bitmap/png_whole.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bitmap/png_chunks.h"
#include "bitmap/png_file.h"
#include "platform/files.h"
#include "shell/refusal.h"

namespace {

// Each run starts with an empty deflate window, so another number here changes the bytes of the
// file.
constexpr std::size_t kRunRows = 32;
constexpr std::size_t kChunkBytes = std::size_t{1} << 18;  // of image data in each IDAT

// What one thread leaves for the joining step; adler32_combine needs the length before deflating
// as well as the checksum.
struct Run {
  std::vector<std::uint8_t> deflated;
  uLong adler = 1;
  std::size_t filtered = 0;  // bytes before deflating
};

// Rows first .. last - 1, each after its filter byte (up: less the row above), deflated on their
// own; the last run ends the stream, the others stop at a byte's end for the next to follow.
Run Deflated(std::span<const std::uint8_t> stored, std::size_t rowBytes, std::size_t first,
             std::size_t last, bool ends, int level) {
  // One byte more for each row holds its filter type: 32 rows of 100 bytes take 3232.
  std::vector<std::uint8_t> filtered((last - first) * (rowBytes + 1));
  std::uint8_t* to = filtered.data();
  for (std::size_t y = first; y < last; ++y) {
    const std::uint8_t* row = stored.data() + y * rowBytes;
    *to++ = 2;
    // PNG takes the row above the top one as zeros, so under filter 2 the top row goes in
    // unchanged.
    if (y == 0) {
      std::copy(row, row + rowBytes, to);
    } else {
      // The difference is taken byte by byte, for 16-bit samples too, and wraps: 3 less 5 is
      // stored as 254. The first row of a later run looks back into the run before, which is in
      // `stored` and needs no other thread's result.
      for (std::size_t k = 0; k < rowBytes; ++k) {
        to[k] = static_cast<std::uint8_t>(row[k] - row[k - rowBytes]);
      }
    }
    to += rowBytes;
  }
  Run run;
  run.filtered = filtered.size();
  run.adler = adler32(1, filtered.data(), static_cast<uInt>(filtered.size()));
  z_stream stream{};
  // Minus 15 asks for raw deflate data with a 32 KiB window: the zlib header and checksum may
  // stand only once, around all the runs.
  if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::bad_alloc();
  }
  // The whole run goes through a single deflate call, so the room must suffice at once; the 16
  // bytes are on top of zlib's own bound.
  run.deflated.resize(deflateBound(&stream, filtered.size()) + 16);
  stream.next_in = filtered.data();
  stream.avail_in = static_cast<uInt>(filtered.size());
  stream.next_out = run.deflated.data();
  stream.avail_out = static_cast<uInt>(run.deflated.size());
  const int result = deflate(&stream, ends ? Z_FINISH : Z_SYNC_FLUSH);
  run.deflated.resize(run.deflated.size() - stream.avail_out);
  deflateEnd(&stream);
  // Tested after deflateEnd, so the stream's memory is freed before the throw.
  if (result != (ends ? Z_STREAM_END : Z_OK)) throw std::logic_error("deflate: room too small");
  return run;
}

}  // namespace

void WriteWholeGreyPng(std::string_view name, int width, int height, int bitDepth,
                       std::span<const std::uint8_t> stored, int zlibLevel,
                       std::string_view shownAs) {
  const std::size_t rowBytes =
      static_cast<std::size_t>(width) * static_cast<std::size_t>(bitDepth / 8);
  const auto rows = static_cast<std::size_t>(height);
  // Deflated indexes `stored` by row without checks of its own, so the size must match exactly.
  if (width < 1 || height < 1 || (bitDepth != 8 && bitDepth != 16) ||
      stored.size() != rowBytes * rows) {
    throw std::invalid_argument("WriteWholeGreyPng: no such picture");
  }
  // Rounded up: 70 rows make 3 runs, the last of 6 rows.
  const std::size_t runCount = (rows + kRunRows - 1) / kRunRows;
  std::vector<Run> runs(runCount);
  std::atomic<std::size_t> next{0};
  const auto take = [&] {
    // fetch_add gives each number to one thread only, and each thread writes only the elements it
    // drew, so `runs` needs no lock.
    for (std::size_t r; (r = next.fetch_add(1)) < runCount;) {
      runs[r] = Deflated(stored, rowBytes, r * kRunRows, std::min(rows, (r + 1) * kRunRows),
                         r + 1 == runCount, zlibLevel);
    }
  };
  {
    // Leaving this block joins the helpers, so every run is complete before it is read below. The
    // calling thread works too, which is why the count starts at 1.
    std::vector<std::jthread> helpers;
    const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 64);
    for (std::size_t t = 1; t < std::min(threads, runCount); ++t) helpers.emplace_back(take);
    take();
  }

  // The zlib stream: its header (deflate, a 32 KiB window, the level's flag), the runs, and the
  // Adler-32 of all that was deflated.
  std::vector<std::uint8_t> data;
  const int levelFlag = zlibLevel < 2 ? 0 : zlibLevel < 6 ? 1 : zlibLevel == 6 ? 2 : 3;
  const unsigned header = 0x7800u | static_cast<unsigned>(levelFlag << 6);
  data.push_back(0x78);
  // The two header bytes, read as one number, must divide by 31. Level 6 gives 0x7880, which
  // leaves 3, so 28 is added and the second byte becomes 0x9C.
  data.push_back(static_cast<std::uint8_t>((header & 0xFF) + (31 - header % 31) % 31));
  uLong adler = 1;
  for (const Run& run : runs) {
    data.insert(data.end(), run.deflated.begin(), run.deflated.end());
    adler = adler32_combine(adler, run.adler, static_cast<z_off_t>(run.filtered));
  }
  PutBig32(data, static_cast<std::uint32_t>(adler));

  BinaryFile file;
  file.Create(name, shownAs);
  file.Write(kPngSignature.data(), kPngSignature.size());
  std::vector<std::uint8_t> ihdr;
  PutBig32(ihdr, static_cast<std::uint32_t>(width));
  PutBig32(ihdr, static_cast<std::uint32_t>(height));
  // After the bit depth come colour type 0 (grey), the compression and filter methods, and no
  // interlacing.
  ihdr.insert(ihdr.end(), {static_cast<std::uint8_t>(bitDepth), 0, 0, 0, 0});
  WritePngChunk(file, "IHDR", ihdr);
  for (std::size_t at = 0; at < data.size(); at += kChunkBytes) {
    WritePngChunk(file, "IDAT",
                  std::span(data).subspan(at, std::min(kChunkBytes, data.size() - at)));
  }
  WritePngChunk(file, "IEND", {});
  file.Close();
}
