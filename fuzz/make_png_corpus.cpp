// Writes the PNG row reader's seed pictures into a folder: small files of every colour type and
// depth, plain and interlaced, with a short palette, with tRNS, and with a text chunk to skip.
#include <spng.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Turns short descriptions of PNG variants into files with libspng's encoder. For each Seed, Write
// sets the header and the optional palette, transparency and text on a fresh encoder context, has
// Rows pack a matching pixel pattern, encodes the whole image in memory and saves the buffer. The
// chunks must be set before the image is encoded, because encoding also finishes the file. An
// error reported by libspng goes to Fail, which ends the process.
struct Seed {
  int colourType;
  int depth;
  bool interlaced = false;
  int paletteEntries = 0;  // 0: as many as the depth reaches
  bool transparency = false;
  bool text = false;
};

// Greyscale and indexed pictures both take the default, with one sample per pixel.
int Channels(int colourType) {
  switch (colourType) {
    case SPNG_COLOR_TYPE_TRUECOLOR:
      return 3;
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
      return 2;
    case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA:
      return 4;
    default:
      return 1;
  }
}

// Does not return, so the code after each check can rely on the call having succeeded.
void Fail(const std::string& what, int error) {
  std::fprintf(stderr, "make_png_corpus: %s: %s\n", what.c_str(), spng_strerror(error));
  std::exit(1);
}

// Rows of a pattern that reaches every value the depth allows (below the palette's entries).
std::vector<std::uint8_t> Rows(int width, int height, const Seed& seed, int entries) {
  const int channels = Channels(seed.colourType);
  // Rounds up to whole bytes, since each PNG row starts on a byte boundary: at depth 1, 7 pixels
  // take one byte and 9 take two.
  const int bytesPerRow = (width * channels * seed.depth + 7) / 8;
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(bytesPerRow * height), 0);
  // Indexed samples stay below the palette's size: five entries at depth 4 give values 0 to 4,
  // although four bits could hold 15.
  const int values = seed.colourType == SPNG_COLOR_TYPE_INDEXED ? entries : 1 << seed.depth;
  for (int y = 0; y < height; ++y) {
    for (int i = 0; i < width * channels; ++i) {
      const int value = (i * 7 + y * 3) % values;
      const std::size_t at = static_cast<std::size_t>(y * bytesPerRow);
      if (seed.depth == 16) {
        // PNG stores 16-bit samples high byte first, and the raw format expects them so: 269
        // becomes 1, 13.
        rows[at + 2 * i] = static_cast<std::uint8_t>(value >> 8);
        rows[at + 2 * i + 1] = static_cast<std::uint8_t>(value);
      } else {
        const int bit = i * seed.depth;
        // Packs samples from the high bits down. At depth 2, sample 5 of row 0 is 35 % 4 = 3 and
        // starts at bit 10, so it goes into byte 1 shifted by 8 - 2 - 2 = 4, giving 0x30. The OR
        // relies on the buffer starting as zeros.
        rows[at + bit / 8] |= static_cast<std::uint8_t>(value << (8 - seed.depth - bit % 8));
      }
    }
  }
  return rows;
}

void Write(const fs::path& folder, int width, int height, const Seed& seed) {
  // The size is not part of the name, so two seeds that differ only in size would overwrite each
  // other. A seed of type 3, depth 4 with five entries becomes ct3_d4_short.png.
  const std::string name = "ct" + std::to_string(seed.colourType) + "_d" +
                           std::to_string(seed.depth) + (seed.interlaced ? "_i" : "") +
                           (seed.paletteEntries ? "_short" : "") +
                           (seed.transparency ? "_trns" : "") + (seed.text ? "_text" : "") + ".png";
  std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> context(spng_ctx_new(SPNG_CTX_ENCODER),
                                                              spng_ctx_free);
  spng_ctx* encoder = context.get();
  // Makes the encoder collect its output in memory, where spng_get_png_buffer fetches it below.
  if (int error = spng_set_option(encoder, SPNG_ENCODE_TO_BUFFER, 1)) Fail(name, error);
  spng_ihdr ihdr{};
  ihdr.width = static_cast<std::uint32_t>(width);
  ihdr.height = static_cast<std::uint32_t>(height);
  ihdr.bit_depth = static_cast<std::uint8_t>(seed.depth);
  ihdr.color_type = static_cast<std::uint8_t>(seed.colourType);
  ihdr.interlace_method = seed.interlaced ? SPNG_INTERLACE_ADAM7 : SPNG_INTERLACE_NONE;
  if (int error = spng_set_ihdr(encoder, &ihdr)) Fail(name, error);
  const int entries = seed.paletteEntries ? seed.paletteEntries : 1 << seed.depth;
  if (seed.colourType == SPNG_COLOR_TYPE_INDEXED) {
    spng_plte plte{};
    plte.n_entries = static_cast<std::uint32_t>(entries);
    for (int k = 0; k < entries; ++k) {
      // Red equals the index and green its complement, so a decoded colour tells which entry it
      // came from: entry 3 is 3, 252, 7.
      plte.entries[k] = spng_plte_entry{std::uint8_t(k), std::uint8_t(255 - k), 7, 255};
    }
    if (int error = spng_set_plte(encoder, &plte)) Fail(name, error);
  }
  // Fills the fields for all colour types at once; the header's type decides which are used: gray
  // for 0, the three colours for 2, the alpha list for 3. PNG forbids this chunk for types 4 and
  // 6.
  if (seed.transparency) {
    spng_trns trns{};
    trns.gray = 1;
    trns.red = 1;
    trns.green = 2;
    trns.blue = 3;
    trns.n_type3_entries = 2;
    trns.type3_alpha[0] = 0;
    trns.type3_alpha[1] = 128;
    if (int error = spng_set_trns(encoder, &trns)) Fail(name, error);
  }
  if (seed.text) {
    // The encoder keeps the text's address until it writes the chunk.
    static char words[] = "a depth map";
    spng_text text{};
    std::snprintf(text.keyword, sizeof text.keyword, "%s", "Comment");
    text.type = SPNG_ZTXT;
    // Leaves out the terminating zero, giving 11 bytes.
    text.length = sizeof words - 1;
    text.text = words;
    if (int error = spng_set_text(encoder, &text, 1)) Fail(name, error);
  }
  std::vector<std::uint8_t> rows = Rows(width, height, seed, entries);
  // Takes the complete picture in plain row order even when interlaced, as the library picks out
  // the passes itself. Finalizing adds the end chunk, without which the PNG would be incomplete.
  if (int error = spng_encode_image(encoder, rows.data(), rows.size(), SPNG_FMT_RAW,
                                    SPNG_ENCODE_FINALIZE)) {
    Fail(name, error);
  }
  std::size_t length = 0;
  int error = 0;
  // The buffer passes to the caller and is released with free, separately from the context.
  std::unique_ptr<void, decltype(&std::free)> png(spng_get_png_buffer(encoder, &length, &error),
                                                  std::free);
  if (!png) Fail(name, error);
  std::ofstream out(folder / name, std::ios::binary);
  out.write(static_cast<const char*>(png.get()), static_cast<std::streamsize>(length));
  if (!out) {
    std::fprintf(stderr, "make_png_corpus: cannot write %s\n", name.c_str());
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const fs::path folder = argv[1];
  fs::create_directories(folder);
  // These are all fifteen pairs of colour type and depth that PNG permits.
  const Seed plain[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                        {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
  for (const Seed& seed : plain) {
    Write(folder, 7, 3, seed);
    Seed interlaced = seed;
    interlaced.interlaced = true;
    // Nine by nine reaches past Adam7's 8 by 8 tile, so all seven passes hold pixels and even the
    // first has four.
    Write(folder, 9, 9, interlaced);
  }
  Write(folder, 5, 4, {3, 4, false, 5});  // indices beyond the palette
  Write(folder, 5, 4, {0, 8, false, 0, true});
  Write(folder, 5, 4, {2, 16, false, 0, true});
  Write(folder, 5, 4, {3, 8, false, 0, true, true});
  return 0;
}
