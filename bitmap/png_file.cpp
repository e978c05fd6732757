/*
 * Reads and writes PNG files through libspng, turning library errors into refusals that name the
 * file. A header alone is read by loading the file's bytes and putting a decoder over them, while
 * a whole picture goes through PngRowReader into one block of samples. Writing runs the other way:
 * an indexed picture is encoded in memory and then written out. IsPngFile stands apart, answering
 * false where a file cannot be opened.
 */
#include "bitmap/png_file.h"

#include <spng.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bitmap/picture_limits.h"
#include "bitmap/png_rows.h"
#include "bitmap/row_reader.h"
#include "platform/files.h"
#include "shell/refusal.h"

namespace {

using Context = std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)>;

[[noreturn]] void RefusePng(std::string_view name, int error) {
  RefuseOperation(std::string(name) + " is no PNG picture that can be read (" +
                  spng_strerror(error) + ")");
}

std::vector<std::uint8_t> FileBytes(std::string_view name) {
  BinaryFile file;
  file.OpenRead(name);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.Size()));
  file.Read(bytes.data(), bytes.size());
  file.Close();
  return bytes;
}

// A decoder over the file's bytes, which must outlive it.
Context Decoder(std::string_view name, const std::vector<std::uint8_t>& bytes) {
  Context context(spng_ctx_new(0), spng_ctx_free);
  if (!context) RefuseOperation(std::string(name) + ": no memory to read it");
  if (const int error = spng_set_png_buffer(context.get(), bytes.data(), bytes.size())) {
    RefusePng(name, error);
  }
  return context;
}

PngPicture HeaderOf(std::string_view name, spng_ctx* context) {
  spng_ihdr ihdr{};
  if (const int error = spng_get_ihdr(context, &ihdr)) RefusePng(name, error);
  PngPicture picture;
  // The decoder has checked the header against the format: sizes of 1 .. 2^31 - 1, and only the
  // depths each colour type allows.
  picture.width = static_cast<int>(ihdr.width);
  picture.height = static_cast<int>(ihdr.height);
  picture.bitDepth = ihdr.bit_depth;
  picture.colourType = ihdr.color_type;
  picture.interlaced = ihdr.interlace_method != SPNG_INTERLACE_NONE;

  spng_plte plte{};
  const int paletteError = spng_get_plte(context, &plte);
  // A missing PLTE is reported as SPNG_ECHUNKAVAIL, which is normal for grey and RGB pictures and
  // leaves the palette as it was constructed. Other errors mean a damaged file and are refused.
  if (paletteError == 0) {
    picture.paletteEntries = static_cast<int>(plte.n_entries);
    for (std::uint32_t k = 0; k < plte.n_entries && k < picture.palette.size(); ++k) {
      const spng_plte_entry& entry = plte.entries[k];
      // The field order turns round here: a PNG entry is red, green, blue, while RGBQUAD starts
      // with blue.
      picture.palette.at(k) = RGBQUAD{entry.blue, entry.green, entry.red, 0};
    }
  } else if (paletteError != SPNG_ECHUNKAVAIL) {
    RefusePng(name, paletteError);
  }
  return picture;
}

}  // namespace

// Samples per pixel, the factor in every buffer size worked out from a header. Grey and palette
// pictures take the default of 1, a palette index being a single sample.
int PngPicture::Channels() const {
  switch (colourType) {
    case kPngRgb:
      return 3;
    case kPngGreyAlpha:
      return 2;
    case kPngRgbAlpha:
      return 4;
    default:
      return 1;
  }
}

bool HasPngSignature(std::span<const std::uint8_t> start) {
  return start.size() >= kPngSignature.size() &&
         std::equal(kPngSignature.begin(), kPngSignature.end(), start.begin());
}

bool IsPngFile(std::string_view name) {
  if (IsNulName(name)) return false;
  // The name is copied into a string because fopen needs a terminating zero, which a string_view
  // does not promise. The pointer closes the file on each way out.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(std::string(name).c_str(), "rb"),
                                                       std::fclose);
  if (!file) return false;
  std::array<std::uint8_t, kPngSignature.size()> start{};
  const std::size_t got = std::fread(start.data(), 1, start.size(), file.get());
  // The span covers just the bytes that were read, so a file shorter than the signature gives
  // false and is not compared with the zeros behind them.
  return HasPngSignature(std::span<const std::uint8_t>(start.data(), got));
}

PngPicture ReadPngHeader(std::string_view name) {
  const std::vector<std::uint8_t> bytes = FileBytes(name);
  // Declared after the bytes and therefore destroyed before them, as the decoder keeps pointing
  // into that vector.
  const Context context = Decoder(name, bytes);
  return HeaderOf(name, context.get());
}

PngPicture ReadPngFile(std::string_view name) {
  // Read a row at a time, so that every check of the row reader holds here too: CRCs, palette
  // indexes within PLTE, ancillary chunks skipped unread.
  PngRowReader reader(name, kMaxWidth);
  PngPicture picture = reader.Header();
  const std::int64_t samples =
      static_cast<std::int64_t>(picture.width) * picture.height * picture.Channels();
  // The test precedes the allocation below. The refusal gives the rows that would fit, the limit
  // divided by the samples of one row: a limit of 1000 at 300 samples a row would allow 3. Width
  // and channels are at least 1, so the division is defined.
  if (samples > kMaxPngSamples) {
    RefuseOperation(
        TooLargeWords(name, picture.width, picture.height,
                      kMaxPngSamples / (std::int64_t{picture.width} * picture.Channels())));
  }
  const std::size_t rowSamples =
      static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.Channels());
  picture.samples.assign(static_cast<std::size_t>(samples), 0);
  for (std::size_t y = 0; y < static_cast<std::size_t>(picture.height); ++y) {
    // Rows lie one behind another without padding: 4 RGB pixels make 12 samples, so row 2 starts
    // at sample 24.
    reader.NextRow(std::span(picture.samples).subspan(y * rowSamples, rowSamples));
  }
  return picture;
}

// Expects one palette index per byte, top row first and without row padding, width x height bytes
// in total. Failures are reported under shownAs when it is given, otherwise under the name itself.
void WritePngFile(std::string_view name, int width, int height,
                  std::span<const std::uint8_t> indices, const Palette& palette,
                  std::string_view shownAs) {
  const std::string shown(shownAs.empty() ? name : shownAs);
  Context context(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
  if (!context) RefuseOperation(shown + ": no memory to write it");
  // Does not return, because RefuseOperation leaves the function, so each step below can count on
  // the one before it having succeeded.
  const auto failed = [&shown](int error) {
    RefuseOperation(shown + " cannot be made as a PNG (" + spng_strerror(error) + ")");
  };
  spng_ctx* encoder = context.get();
  // Encoded in memory, then written with the program's own checked file writes.
  if (const int error = spng_set_option(encoder, SPNG_ENCODE_TO_BUFFER, 1)) failed(error);
  spng_ihdr ihdr{};
  ihdr.width = static_cast<std::uint32_t>(width);
  ihdr.height = static_cast<std::uint32_t>(height);
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_INDEXED;
  if (const int error = spng_set_ihdr(encoder, &ihdr)) failed(error);
  spng_plte plte{};
  // The library's table has 256 places, so the palette may hold no more entries than that.
  plte.n_entries = static_cast<std::uint32_t>(palette.size());
  for (std::size_t k = 0; k < palette.size(); ++k) {
    const RGBQUAD& entry = palette.at(k);
    plte.entries[k] = spng_plte_entry{entry.rgbRed, entry.rgbGreen, entry.rgbBlue, 255};
  }
  if (const int error = spng_set_plte(encoder, &plte)) failed(error);
  // SPNG_FMT_PNG says that the indices are already in the form the header describes, so they are
  // not converted. The finalize flag adds the closing chunk, without which the buffer would not be
  // a finished PNG.
  if (const int error = spng_encode_image(encoder, indices.data(), indices.size(), SPNG_FMT_PNG,
                                          SPNG_ENCODE_FINALIZE)) {
    failed(error);
  }
  std::size_t length = 0;
  int error = 0;
  // The library hands over the buffer along with the duty to free it, hence the pointer with
  // std::free. The context no longer owns it.
  const std::unique_ptr<void, decltype(&std::free)> encoded(
      spng_get_png_buffer(encoder, &length, &error), std::free);
  if (!encoded) failed(error);

  // The file is created only after encoding has succeeded, so a picture that cannot be encoded
  // leaves an existing file of this name untouched.
  BinaryFile file;
  file.Create(name, shownAs);
  file.Write(encoded.get(), length);
  file.Close();
}

std::string_view PngColourTypeName(int colourType) {
  switch (colourType) {
    case kPngGrey:
      return "grey";
    case kPngRgb:
      return "RGB";
    case kPngPalette:
      return "palette";
    case kPngGreyAlpha:
      return "grey and alpha";
    case kPngRgbAlpha:
      return "RGBA";
    default:
      return "unknown";
  }
}
