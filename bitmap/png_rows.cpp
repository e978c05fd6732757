#include "bitmap/png_rows.h"

#include <spng.h>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <vector>

#include "bitmap/picture_limits.h"
#include "platform/files.h"
#include "shell/refusal.h"

namespace {

// What the decoder may keep of the chunks it is handed besides the image data. Only PLTE and
// tRNS reach it, both far smaller; the limits stand guard all the same.
constexpr std::size_t kMaxChunkBytes = std::size_t{1} << 20;
constexpr std::size_t kChunkCacheBytes = std::size_t{4} << 20;

constexpr std::size_t kSignatureBytes = 8;
constexpr std::size_t kChunkHeaderBytes = 8;  // length and type
constexpr std::size_t kCrcBytes = 4;
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFF;
constexpr std::size_t kMaxInflation = 1032;

using Context = std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)>;

[[noreturn]] void RefusePng(const std::string& name, const std::string& why) {
  RefuseOperation(name + " is no PNG picture that can be read (" + why + ")");
}

std::uint32_t BigEndian32(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
         std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]};
}

// Ancillary chunks (a small first letter) other than tRNS say nothing about the samples.
bool SkippedChunk(const std::uint8_t* type) {
  const bool ancillary = (type[0] & 0x20) != 0;
  return ancillary && !std::equal(type, type + 4, "tRNS");
}

// Samples of one stored row: packed most significant bits first below 8 bits, big-endian at 16.
void UnpackRow(const std::uint8_t* row, int depth, std::span<std::uint16_t> samples) {
  for (std::size_t i = 0; i < samples.size(); ++i) {
    std::uint16_t value = 0;
    if (depth == 16) {
      value = static_cast<std::uint16_t>(row[2 * i] << 8 | row[2 * i + 1]);
    } else if (depth == 8) {
      value = row[i];
    } else {
      const std::size_t bit = i * static_cast<std::size_t>(depth);
      const int shift = 8 - depth - static_cast<int>(bit % 8);
      value = static_cast<std::uint16_t>((row[bit / 8] >> shift) & ((1 << depth) - 1));
    }
    samples[i] = value;
  }
}

// The file as the decoder sees it: the signature, then the chunks kept, each with its header,
// data and CRC; the skipped chunks are passed over unread.
class ChunkFilter {
 public:
  explicit ChunkFilter(BinaryFile& file) : file_(file) {}

  // Exactly `count` bytes of the file, or false where it ends first.
  bool ReadFile(std::uint8_t* to, std::size_t count) {
    if (static_cast<std::uint64_t>(file_.Size() - file_.Position()) < count) return false;
    file_.Read(to, count);
    return true;
  }
  // The next `count` bytes the decoder sees, or false where the file ends first.
  bool Fill(std::uint8_t* to, std::size_t count) {
    while (count > 0) {
      std::size_t step = 0;
      if (headerNext_ < header_.size()) {
        step = std::min(count, header_.size() - headerNext_);
        std::copy_n(header_.begin() + static_cast<std::ptrdiff_t>(headerNext_), step, to);
        headerNext_ += step;
      } else if (passLeft_ > 0) {
        step = static_cast<std::size_t>(std::min<std::uint64_t>(count, passLeft_));
        if (!ReadFile(to, step)) return false;
        passLeft_ -= step;
      } else if (!NextChunk()) {
        return false;
      }
      to += step;
      count -= step;
    }
    return true;
  }

 private:
  // Reads the next chunk's header: a skipped chunk is passed over, a kept one handed on.
  bool NextChunk() {
    if (!ReadFile(header_.data(), header_.size())) return false;
    const std::uint64_t rest = std::uint64_t{BigEndian32(header_.data())} + kCrcBytes;
    // A length beyond the format's goes on to the decoder, which refuses it.
    if (SkippedChunk(header_.data() + 4) && rest <= std::uint64_t{kMaxChunkLength} + kCrcBytes) {
      if (static_cast<std::uint64_t>(file_.Size() - file_.Position()) < rest) return false;
      file_.Seek(file_.Position() + static_cast<std::int64_t>(rest));
      return true;
    }
    headerNext_ = 0;
    passLeft_ = rest;
    return true;
  }

  BinaryFile& file_;
  std::array<std::uint8_t, kChunkHeaderBytes> header_{};
  std::size_t headerNext_ = kChunkHeaderBytes;  // header bytes from here on are still to hand on
  std::uint64_t passLeft_ = kSignatureBytes;    // bytes to hand on as they are (data and CRC)
};

}  // namespace

struct PngRowReader::State {
  std::string name;
  BinaryFile file;
  ChunkFilter filter{file};
  Context context{nullptr, spng_ctx_free};
  std::exception_ptr failure;  // what the file layer threw inside a call of the decoder
  std::size_t rowBytes = 0;
  std::vector<std::uint8_t> stored;  // one row's stored bytes, or an interlaced picture's all
  int nextRow = 0;

  static int Read(spng_ctx*, void* user, void* to, std::size_t count) {
    State& state = *static_cast<State*>(user);
    try {
      return state.filter.Fill(static_cast<std::uint8_t*>(to), count) ? 0 : SPNG_IO_EOF;
    } catch (...) {
      // Nothing may unwind through the decoder: the failure is thrown again once it returns.
      state.failure = std::current_exception();
      return SPNG_IO_ERROR;
    }
  }

  // A decoder's call returned `error`: the file layer's failure, else a refusal.
  void Check(int error) {
    if (failure) std::rethrow_exception(failure);
    if (error == SPNG_IO_EOF) RefusePng(name, "it ends early");
    if (error != 0) RefusePng(name, spng_strerror(error));
  }

  void Open(std::string_view fileName) {
    name = std::string(fileName);
    file.OpenRead(fileName);
    // Told apart here, as the decoder's first read takes more than a short file holds.
    std::array<std::uint8_t, kSignatureBytes> start{};
    if (!filter.ReadFile(start.data(), start.size()) || !HasPngSignature(start)) {
      RefusePng(name, spng_strerror(SPNG_ESIGNATURE));
    }
    file.Seek(0);
    context.reset(spng_ctx_new(0));
    spng_ctx* decoder = context.get();
    if (!decoder) RefuseOperation(name + ": no memory to read it");
    // A damaged tRNS would change which pixels count as transparent: every CRC is checked.
    Check(spng_set_crc_action(decoder, SPNG_CRC_ERROR, SPNG_CRC_ERROR));
    Check(spng_set_chunk_limits(decoder, kMaxChunkBytes, kChunkCacheBytes));
    Check(spng_set_option(decoder, SPNG_KEEP_UNKNOWN_CHUNKS, 0));
    Check(spng_set_png_stream(decoder, &State::Read, this));
  }

  PngPicture ReadHeader(int maxWidth) {
    spng_ihdr ihdr{};
    Check(spng_get_ihdr(context.get(), &ihdr));
    // The decoder has checked the header against the format: sizes of 1 .. 2^31 - 1, and only
    // the depths each colour type allows.
    PngPicture picture;
    picture.width = static_cast<int>(ihdr.width);
    picture.height = static_cast<int>(ihdr.height);
    picture.bitDepth = ihdr.bit_depth;
    picture.colourType = ihdr.color_type;
    picture.interlaced = ihdr.interlace_method != SPNG_INTERLACE_NONE;
    if (picture.width > maxWidth) {
      RefuseOperation(name + " is " + std::to_string(picture.width) +
                      " pixels wide: pictures must be 1 to " + std::to_string(maxWidth) +
                      " pixels wide");
    }
    spng_plte plte{};
    if (const int error = spng_get_plte(context.get(), &plte); error != SPNG_ECHUNKAVAIL) {
      Check(error);
      picture.paletteEntries = static_cast<int>(plte.n_entries);
      for (std::uint32_t k = 0; k < plte.n_entries && k < picture.palette.size(); ++k) {
        const spng_plte_entry& entry = plte.entries[k];
        picture.palette.at(k) = RGBQUAD{entry.blue, entry.green, entry.red, 0};
      }
    }
    return picture;
  }

  PngTransparency ReadTransparency(int colourType) {
    PngTransparency transparency;
    spng_trns trns{};
    const int error = spng_get_trns(context.get(), &trns);
    if (error == SPNG_ECHUNKAVAIL) return transparency;
    Check(error);
    if (colourType == kPngPalette) {
      transparency.hasPaletteAlphas = true;
      transparency.paletteAlpha.fill(255);
      std::copy_n(trns.type3_alpha,
                  std::min<std::size_t>(trns.n_type3_entries, transparency.paletteAlpha.size()),
                  transparency.paletteAlpha.begin());
    } else {
      transparency.hasTransparentColour = true;
      transparency.transparentColour =
          colourType == kPngGrey ? std::array<std::uint16_t, 3>{trns.gray, trns.gray, trns.gray}
                                 : std::array<std::uint16_t, 3>{trns.red, trns.green, trns.blue};
    }
    return transparency;
  }

  // Rows one at a time; an interlaced picture, whose passes each cover the whole height, whole.
  void StartRows(const PngPicture& picture) {
    spng_ctx* decoder = context.get();
    std::size_t size = 0;
    Check(spng_decoded_image_size(decoder, SPNG_FMT_RAW, &size));
    rowBytes = size / static_cast<std::size_t>(picture.height);
    const std::size_t rowSamples =
        static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.Channels());
    // The unpacking reads whole rows of packed samples.
    if (rowBytes * 8 < rowSamples * static_cast<std::size_t>(picture.bitDepth)) {
      RefuseOperation(name + ": its rows were decoded in an unexpected layout");
    }
    if (!picture.interlaced) {
      stored.resize(rowBytes);
      Check(spng_decode_image(decoder, nullptr, 0, SPNG_FMT_RAW, SPNG_DECODE_PROGRESSIVE));
      return;
    }
    const std::int64_t samples =
        static_cast<std::int64_t>(picture.width) * picture.height * picture.Channels();
    if (samples > kMaxPngSamples) {
      RefuseOperation(
          TooLargeWords(name, picture.width, picture.height,
                        kMaxPngSamples / (std::int64_t{picture.width} * picture.Channels())) +
          " (an interlaced picture is decoded whole)");
    }
    // Deflate makes at most 1032 bytes of each byte it is given: a file too short to hold the
    // picture ends early, and is told so before its picture's memory is taken.
    if (size / kMaxInflation > static_cast<std::uint64_t>(file.Size())) {
      RefusePng(name, "it ends early");
    }
    stored.resize(size);
    Check(spng_decode_image(decoder, stored.data(), size, SPNG_FMT_RAW, 0));
    Check(spng_decode_chunks(decoder));
  }
};

PngRowReader::PngRowReader(std::string_view name, int maxWidth)
    : state_(std::make_unique<State>()) {
  state_->Open(name);
  header_ = state_->ReadHeader(maxWidth);
  transparency_ = state_->ReadTransparency(header_.colourType);
  header_.transparency = transparency_;
  state_->StartRows(header_);
}

PngRowReader::~PngRowReader() = default;

bool PngRowReader::NextRow(std::span<std::uint16_t> samples) {
  State& state = *state_;
  if (state.nextRow >= header_.height) return false;
  const std::size_t rowSamples =
      static_cast<std::size_t>(header_.width) * static_cast<std::size_t>(header_.Channels());
  if (samples.size() < rowSamples) throw std::invalid_argument("PngRowReader: row too short");
  const std::uint8_t* row = nullptr;
  if (header_.interlaced) {
    row = state.stored.data() + static_cast<std::size_t>(state.nextRow) * state.rowBytes;
  } else {
    spng_ctx* decoder = state.context.get();
    const int error = spng_decode_row(decoder, state.stored.data(), state.stored.size());
    if (error == SPNG_EOI) {
      // The last row: the rest of the file is read to its end, checking the last CRCs.
      state.Check(spng_decode_chunks(decoder));
    } else {
      state.Check(error);
    }
    row = state.stored.data();
  }
  const std::span<std::uint16_t> out = samples.first(rowSamples);
  UnpackRow(row, header_.bitDepth, out);
  if (header_.colourType == kPngPalette) {
    const auto beyond = std::find_if(out.begin(), out.end(), [this](std::uint16_t index) {
      return index >= header_.paletteEntries;
    });
    if (beyond != out.end()) {
      RefusePng(state.name, "palette index " + std::to_string(*beyond) + " of row " +
                                std::to_string(state.nextRow) + " is beyond its " +
                                std::to_string(header_.paletteEntries) + " palette entries");
    }
  }
  ++state.nextRow;
  return true;
}

struct PngRowWriter::State {
  std::string shown;
  BinaryFile file;
  Context context{nullptr, spng_ctx_free};
  std::exception_ptr failure;  // what the file layer threw inside a call of the encoder
  std::size_t rowBytes = 0;
  int rowsLeft = 0;

  static int Write(spng_ctx*, void* user, void* from, std::size_t count) {
    State& state = *static_cast<State*>(user);
    try {
      state.file.Write(from, count);
      return 0;
    } catch (...) {
      // Nothing may unwind through the encoder: the failure is thrown again once it returns.
      state.failure = std::current_exception();
      return SPNG_IO_ERROR;
    }
  }

  void Check(int error) {
    if (failure) std::rethrow_exception(failure);
    if (error != 0) {
      RefuseOperation(shown + " cannot be made as a PNG (" + spng_strerror(error) + ")");
    }
  }
};

PngRowWriter::PngRowWriter(std::string_view name, const Layout& layout, std::string_view shownAs)
    : state_(std::make_unique<State>()) {
  State& state = *state_;
  state.shown = std::string(shownAs.empty() ? name : shownAs);
  const bool grey = layout.colour == Colour::Grey;
  const bool palette = layout.colour == Colour::Palette;
  if (layout.width < 1 || layout.height < 1 || (layout.bitDepth != 8 && !grey) ||
      (layout.bitDepth != 8 && layout.bitDepth != 16) || (palette && !layout.palette)) {
    throw std::invalid_argument("PngRowWriter: no such layout");
  }
  const std::size_t channels = layout.colour == Colour::Rgb ? 3 : 1;
  state.rowBytes = static_cast<std::size_t>(layout.width) * channels *
                   static_cast<std::size_t>(layout.bitDepth / 8);
  state.rowsLeft = layout.height;

  state.file.Create(name, shownAs);
  state.context.reset(spng_ctx_new(SPNG_CTX_ENCODER));
  spng_ctx* encoder = state.context.get();
  if (!encoder) RefuseOperation(state.shown + ": no memory to write it");
  state.Check(spng_set_png_stream(encoder, &State::Write, &state));
  state.Check(spng_set_option(encoder, SPNG_IMG_COMPRESSION_LEVEL, kPngRowCompression.zlibLevel));
  if (!kPngRowCompression.filterByColourType) {
    state.Check(spng_set_option(encoder, SPNG_FILTER_CHOICE, SPNG_DISABLE_FILTERING));
  }
  spng_ihdr ihdr{};
  ihdr.width = static_cast<std::uint32_t>(layout.width);
  ihdr.height = static_cast<std::uint32_t>(layout.height);
  ihdr.bit_depth = static_cast<std::uint8_t>(layout.bitDepth);
  ihdr.color_type = grey      ? SPNG_COLOR_TYPE_GRAYSCALE
                    : palette ? SPNG_COLOR_TYPE_INDEXED
                              : SPNG_COLOR_TYPE_TRUECOLOR;
  state.Check(spng_set_ihdr(encoder, &ihdr));
  if (palette) {
    spng_plte plte{};
    plte.n_entries = static_cast<std::uint32_t>(layout.palette->size());
    for (std::size_t k = 0; k < layout.palette->size(); ++k) {
      const RGBQUAD& entry = layout.palette->at(k);
      plte.entries[k] = spng_plte_entry{entry.rgbRed, entry.rgbGreen, entry.rgbBlue, 255};
    }
    state.Check(spng_set_plte(encoder, &plte));
  }
  // Rows as stored (16-bit samples big-endian); the file is finished with the last row.
  state.Check(spng_encode_image(encoder, nullptr, 0, SPNG_FMT_RAW,
                                SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE));
}

PngRowWriter::~PngRowWriter() = default;

void PngRowWriter::WriteRow(std::span<const std::uint8_t> row) {
  State& state = *state_;
  if (row.size() != state.rowBytes || state.rowsLeft == 0) {
    throw std::invalid_argument("PngRowWriter: a row of another size, or beyond the last");
  }
  const int error = spng_encode_row(state.context.get(), row.data(), row.size());
  --state.rowsLeft;
  // The last row gives the end of the image, once the file's end is written as well.
  state.Check(state.rowsLeft == 0 && error == SPNG_EOI ? 0 : error);
}

void PngRowWriter::Finish() {
  State& state = *state_;
  if (state.rowsLeft != 0) throw std::invalid_argument("PngRowWriter: rows missing");
  state.file.Close();
}
