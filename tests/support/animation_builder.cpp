/*
 * Writes small animated GIF and APNG files whose pixels follow an arithmetic pattern of position
 * and frame number, so the same arguments give the same picture. The GIF path hands frames to
 * giflib's encoder one at a time. The APNG path builds the whole file in one byte vector: Rows
 * makes filtered scanlines, Deflate compresses them, PutChunk frames them, and the bytes go to
 * disk at the end. A failed step that is checked ends the process through Fail, so callers get no
 * error value.
 */
#include "tests/support/animation_builder.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "animation_builder: %s\n", what.c_str());
  std::exit(1);
}

// Most significant byte first, as PNG stores its integers: 0x01020304 becomes 1, 2, 3, 4.
void Put32(Bytes& to, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) to.push_back(static_cast<std::uint8_t>(v >> s));
}

// The length counts the data alone, while the CRC covers the four type letters and the data, which
// is why both are gathered in `body` first.
void PutChunk(Bytes& png, const char* type, const Bytes& data) {
  Put32(png, static_cast<std::uint32_t>(data.size()));
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  png.insert(png.end(), body.begin(), body.end());
  Put32(png, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

Bytes Deflate(const Bytes& raw) {
  // The worst-case size for this input; compress then sets `size` to the bytes it really used, and
  // the resize below cuts the rest off.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  if (compress(out.data(), &size, raw.data(), static_cast<uLong>(raw.size())) != Z_OK) {
    Fail("deflate");
  }
  out.resize(size);
  return out;
}

// The row filtered with each of the five filters in turn (row `index` of its pass), over the
// unfiltered row above it in the pass (empty for the first).
void PutFiltered(Bytes& raw, const Bytes& row, const Bytes& above, int index, int channels,
                 int depth) {
  const int filter = index % 5;
  // The distance in bytes to the same channel of the pixel on the left. Below 8 bits a pixel the
  // division gives 0, and PNG asks for 1 there; four channels of 16 bits give 8.
  const auto bpp = static_cast<std::size_t>(std::max(1, channels * depth / 8));
  raw.push_back(static_cast<std::uint8_t>(filter));
  for (std::size_t i = 0; i < row.size(); ++i) {
    const int a = i >= bpp ? row[i - bpp] : 0;
    const int b = above.empty() ? 0 : above[i];
    const int c = above.empty() || i < bpp ? 0 : above[i - bpp];
    const int p = a + b - c;
    // On a tie the order left, above, upper left decides, and a decoder must break ties the same
    // way. With a = 10, b = 20, c = 15, p is 15 and c wins with distance 0.
    const int paeth = std::abs(p - a) <= std::abs(p - b) && std::abs(p - a) <= std::abs(p - c)
                          ? a
                          : (std::abs(p - b) <= std::abs(p - c) ? b : c);
    // The average is taken in int, so 200 and 100 give 150; a sum held in a byte would wrap first.
    const int predicted[5] = {0, a, b, (a + b) / 2, paeth};
    // The difference wraps modulo 256, and the decoder's addition wraps back: 3 - 250 is stored as
    // 9.
    raw.push_back(static_cast<std::uint8_t>(row[i] - predicted[filter]));
  }
}

// Rows of a pattern at the colour type and depth, every filter in turn, pass by pass when
// interlaced.
Bytes Rows(int width, int height, int channels, int depth, bool interlace, int k) {
  Bytes raw;
  Bytes above;
  int index = 0;
  // Makes one row from column x0 in steps of dx, filters it into `raw`, and leaves it in `above`
  // for the next call. Rows of a pass must therefore be made from the top down.
  const auto rowOf = [&](int y, int x0, int dx) {
    Bytes row;
    int acc = 0, bits = 0;
    for (int x = x0; x < width; x += dx) {
      for (int c = 0; c < channels; ++c) {
        // The remainder keeps the value inside one sample, so at depth 4 it runs from 0 to 15. At
        // depth 16 it fills only the high byte.
        const int v = (x * 7 + y * 13 + c * 29 + k * 5) % (1 << std::min(depth, 8));
        if (depth == 16) {
          row.push_back(static_cast<std::uint8_t>(v));
          row.push_back(static_cast<std::uint8_t>(v * 3));
        } else {
          // Samples below 8 bits are packed with the leftmost in the high bits: at depth 2, the
          // values 1, 2, 3, 0 give 0x6C. Depths 1, 2, 4 and 8 divide 8, so `bits` lands on 8
          // exactly.
          acc = acc << depth | v;
          bits += depth;
          if (bits == 8) {
            row.push_back(static_cast<std::uint8_t>(acc));
            acc = bits = 0;
          }
        }
      }
    }
    // A last byte that is not full is moved up to the high bits: three 1-bit pixels 1, 0, 1 become
    // 0xA0.
    if (bits > 0) row.push_back(static_cast<std::uint8_t>(acc << (8 - bits)));
    PutFiltered(raw, row, above, index++, channels, depth);
    // The unfiltered row is kept, because filters predict from the original bytes.
    above = row;
  };
  if (!interlace) {
    for (int y = 0; y < height; ++y) rowOf(y, 0, 1);
    return raw;
  }
  // First column, first row, column step and row step of the seven Adam7 passes, in the order they
  // are stored.
  const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  for (const auto& p : passes) {
    // A pass without columns must leave no bytes, not even filter bytes: at width 4 the second
    // pass, starting at column 4, is skipped. A pass without rows falls out of the loop below by
    // itself.
    if (p[0] >= width) continue;
    // Each pass is filtered as an image of its own, so its first row must not see the last row of
    // the pass before.
    above.clear();
    index = 0;
    for (int y = p[1]; y < height; y += p[3]) rowOf(y, p[0], p[2]);
  }
  return raw;
}

}  // namespace

void WriteGif(const fs::path& path, int width, int height, const std::vector<GifFrame>& frames) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (gif == nullptr) Fail(path.string() + ": " + GifErrorString(error));
  std::vector<GifColorType> colours(16);
  for (int i = 0; i < 16; ++i) {
    // The blue values wrap past 255: entry 7 gets 280 - 256 = 24.
    colours[static_cast<std::size_t>(i)] = {static_cast<GifByteType>(i * 16),
                                            static_cast<GifByteType>(255 - i * 16),
                                            static_cast<GifByteType>(i * 40)};
  }
  ColorMapObject* global = GifMakeMapObject(16, colours.data());
  // Must come before the screen descriptor, since giflib writes the version header along with it.
  EGifSetGifVersion(gif, true);
  if (EGifPutScreenDesc(gif, width, height, 4, 0, global) != GIF_OK) Fail("screen");
  int k = 0;
  for (const GifFrame& f : frames) {
    GraphicsControlBlock control{f.disposal, false, 5 + k, f.transparent};
    std::vector<GifByteType> ext(4);
    EGifGCBToExtension(&control, ext.data());
    // A graphics control block applies to the image that follows it, so it goes out before the
    // image descriptor.
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext.data());
    ColorMapObject* local = f.localMap ? GifMakeMapObject(16, colours.data()) : nullptr;
    // giflib drops the frame before's local table without freeing it when this one has none.
    if (local == nullptr && gif->Image.ColorMap != nullptr) {
      GifFreeMapObject(gif->Image.ColorMap);
      gif->Image.ColorMap = nullptr;
    }
    if (EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlace, local) != GIF_OK) {
      Fail("image");
    }
    std::vector<GifPixelType> line(static_cast<std::size_t>(f.width));
    for (int y = 0; y < f.height; ++y) {
      for (int x = 0; x < f.width; ++x) line[static_cast<std::size_t>(x)] = (x + y + k) % 16;
      // giflib stores lines in the order it is given them. In an interlaced frame y therefore
      // counts stored lines, and the second one belongs to a lower row of the screen.
      EGifPutLine(gif, line.data(), f.width);
    }
    // giflib keeps a copy of the table, so this one is still ours to free.
    if (local != nullptr) GifFreeMapObject(local);
    ++k;
  }
  GifFreeMapObject(global);
  if (EGifCloseFile(gif, &error) != GIF_OK) Fail("close");
}

void WriteApng(const fs::path& path, int width, int height, int colourType, int depth,
               bool interlace, bool defaultIsFrame, const std::vector<ApngFrame>& frames) {
  // Colour types 0 and 3 have the single channel of the last branch.
  const int channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  Put32(ihdr, static_cast<std::uint32_t>(width));
  Put32(ihdr, static_cast<std::uint32_t>(height));
  ihdr.insert(ihdr.end(), {static_cast<std::uint8_t>(depth), static_cast<std::uint8_t>(colourType),
                           0, 0, static_cast<std::uint8_t>(interlace)});
  PutChunk(png, "IHDR", ihdr);
  if (colourType == 3) {
    Bytes plte;
    // As many entries as the depth can index, so no pixel points past the palette: 16 at depth 4.
    for (int i = 0; i < (1 << depth); ++i) {
      plte.insert(plte.end(), {static_cast<std::uint8_t>(i * 20), static_cast<std::uint8_t>(i * 7),
                               static_cast<std::uint8_t>(255 - i)});
    }
    PutChunk(png, "PLTE", plte);
    // Entry 0 is transparent and entry 1 half so; entries past the end of tRNS count as opaque.
    // The chunk has to stand between PLTE and IDAT.
    PutChunk(png, "tRNS", Bytes{0, 128});
  }
  Bytes actl;
  // Only animation frames are counted, not a default image that stands apart from them. The 0
  // plays after it mean an endless loop.
  Put32(actl, static_cast<std::uint32_t>(frames.size()));
  Put32(actl, 0);
  PutChunk(png, "acTL", actl);
  PutChunk(png, "tEXt", Bytes{'a', 0, 'b'});
  // One counter runs through fcTL and fdAT chunks alike, in file order, and IDAT has no number.
  // Two frames with the first as default image give fcTL 0, IDAT, fcTL 1, fdAT 2, fdAT 3.
  std::uint32_t sequence = 0;
  const auto fctl = [&](const ApngFrame& f, int k) {
    Bytes d;
    Put32(d, sequence++);
    Put32(d, static_cast<std::uint32_t>(f.width));
    Put32(d, static_cast<std::uint32_t>(f.height));
    Put32(d, static_cast<std::uint32_t>(f.x));
    Put32(d, static_cast<std::uint32_t>(f.y));
    d.insert(d.end(), {0, static_cast<std::uint8_t>(k + 1), 0, 100,
                       static_cast<std::uint8_t>(f.dispose), static_cast<std::uint8_t>(f.blend)});
    PutChunk(png, "fcTL", d);
  };
  for (std::size_t k = 0; k < frames.size(); ++k) {
    const ApngFrame& f = frames[k];
    const Bytes data = Deflate(Rows(f.width, f.height, channels, depth, interlace, int(k)));
    // When the default image is frame 0, its data is read at the IHDR size, so that frame must
    // cover the whole canvas at offset 0. Otherwise IDAT gets a full-size picture with pattern
    // number 9, without an fcTL before it, and frame 0 follows in fdAT chunks.
    if (k == 0) {
      if (defaultIsFrame) fctl(f, 0);
      PutChunk(png, "IDAT",
               defaultIsFrame ? data : Deflate(Rows(width, height, channels, depth, interlace, 9)));
      if (defaultIsFrame) continue;
    }
    fctl(f, static_cast<int>(k));
    // Split in two fdAT chunks, so that a frame's data crosses a chunk.
    const std::size_t half = data.size() / 2;
    for (const auto& part :
         {Bytes(data.begin(), data.begin() + half), Bytes(data.begin() + half, data.end())}) {
      Bytes d;
      Put32(d, sequence++);
      d.insert(d.end(), part.begin(), part.end());
      PutChunk(png, "fdAT", d);
    }
  }
  PutChunk(png, "IEND", {});
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}
