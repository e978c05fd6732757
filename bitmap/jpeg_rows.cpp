#include "bitmap/jpeg_rows.h"

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/files.h"
#include "shell/refusal.h"

// After <cstddef> and <cstdio>: jpeglib.h uses size_t and FILE without declaring them.
#include <jpeglib.h>
// After jpeglib.h, which it extends.
#include <jerror.h>

namespace {

// What the library may take for a picture: a progressive file keeps all its coefficients, two
// bytes a sample, so a file that claims a huge size is refused before its memory is taken.
constexpr long kMaxDecoderMemory = 512L << 20;
constexpr std::size_t kInputChunk = std::size_t{64} << 10;

// The decoder and what its callbacks reach through client_data. The library's errors jump back
// to the call that was made (no C++ frame between holds anything to release: each call is made
// from Guarded); failures of our own input, thrown in a callback, are kept and thrown again once
// the jump is back.
struct Decoder {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  jpeg_source_mgr source{};
  std::jmp_buf back{};
  std::string message;
  std::exception_ptr failure;
  BinaryFile* file = nullptr;
  std::vector<JOCTET> chunk = std::vector<JOCTET>(kInputChunk);
  bool created = false;

  Decoder() = default;
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
  ~Decoder() {
    if (created) jpeg_destroy_decompress(&info);
  }
};

Decoder& DecoderOf(j_common_ptr info) {
  return *static_cast<Decoder*>(info->client_data);
}

[[noreturn]] void ErrorExit(j_common_ptr info) {
  Decoder& decoder = DecoderOf(info);
  char text[JMSG_LENGTH_MAX] = {};
  (*info->err->format_message)(info, text);
  decoder.message = text;
  // Past kMaxDecoderMemory the library asks for a backing store it has not got.
  const int code = info->err->msg_code;
  if (code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY) {
    decoder.message = "it needs more memory than a picture may take";
  }
  if (!decoder.message.empty()) {
    decoder.message[0] =
        static_cast<char>(std::tolower(static_cast<unsigned char>(decoder.message[0])));
  }
  std::longjmp(decoder.back, 1);
}

// Warnings (level -1) are data the library made up for a damaged or short file: refused too.
void EmitMessage(j_common_ptr info, int level) {
  if (level < 0) ErrorExit(info);
}

void NoOutput(j_common_ptr) {}

void InitSource(j_decompress_ptr) {}

// The file's bytes through BinaryFile, a chunk at a time, so that a failed read is the program's
// run-time error and memory stays one chunk.
boolean FillInput(j_decompress_ptr info) {
  Decoder& decoder = DecoderOf(reinterpret_cast<j_common_ptr>(info));
  std::size_t count = 0;
  try {
    const std::int64_t left = decoder.file->Size() - decoder.file->Position();
    count = static_cast<std::size_t>(std::min<std::int64_t>(left, kInputChunk));
    if (count > 0) decoder.file->Read(decoder.chunk.data(), count);
  } catch (...) {
    decoder.failure = std::current_exception();
    std::longjmp(decoder.back, 1);
  }
  if (count == 0) {
    // The file ends before the picture does: refused, where the library would make up the rest.
    decoder.message = "it ends early";
    std::longjmp(decoder.back, 1);
  }
  decoder.source.next_input_byte = decoder.chunk.data();
  decoder.source.bytes_in_buffer = count;
  return TRUE;
}

void SkipInput(j_decompress_ptr info, long count) {
  jpeg_source_mgr& source = *info->src;
  while (count > static_cast<long>(source.bytes_in_buffer)) {
    count -= static_cast<long>(source.bytes_in_buffer);
    FillInput(info);
  }
  if (count > 0) {
    source.next_input_byte += count;
    source.bytes_in_buffer -= static_cast<std::size_t>(count);
  }
}

void TermSource(j_decompress_ptr) {}

class JpegRows final : public PictureRows {
 public:
  JpegRows(std::string_view name, int maxWidth) : name_(name) {
    file_.OpenRead(name);
    jpeg_decompress_struct& info = decoder_.info;
    info.err = jpeg_std_error(&decoder_.errors);
    decoder_.errors.error_exit = ErrorExit;
    decoder_.errors.emit_message = EmitMessage;
    decoder_.errors.output_message = NoOutput;
    info.client_data = &decoder_;
    Guarded([&] { jpeg_create_decompress(&info); });
    decoder_.created = true;
    info.mem->max_memory_to_use = kMaxDecoderMemory;
    decoder_.file = &file_;
    decoder_.source.init_source = InitSource;
    decoder_.source.fill_input_buffer = FillInput;
    decoder_.source.skip_input_data = SkipInput;
    decoder_.source.resync_to_restart = jpeg_resync_to_restart;
    decoder_.source.term_source = TermSource;
    info.src = &decoder_.source;
    Guarded([&] { jpeg_read_header(&info, TRUE); });
    switch (info.jpeg_color_space) {
      case JCS_GRAYSCALE:
        info.out_color_space = JCS_GRAYSCALE;
        break;
      case JCS_CMYK:
      case JCS_YCCK:
        RefuseOperation(name_ + " is a JPEG in CMYK colours, which this program does not read");
      default:
        info.out_color_space = JCS_RGB;
        break;
    }
    if (info.image_width > static_cast<JDIMENSION>(maxWidth)) {
      RefuseOperation(name_ + " is " + std::to_string(info.image_width) +
                      " pixels wide: pictures must be 1 to " + std::to_string(maxWidth) +
                      " pixels wide");
    }
    Guarded([&] { jpeg_start_decompress(&info); });
    header_.width = static_cast<int>(info.output_width);
    header_.height = static_cast<int>(info.output_height);
    header_.bitDepth = 8;
    header_.colourType = info.out_color_components == 1 ? kPngGrey : kPngRgb;
    stored_.resize(static_cast<std::size_t>(info.output_width) *
                   static_cast<std::size_t>(info.out_color_components));
  }

  const PngPicture& Header() const override { return header_; }

  bool NextRow(std::span<std::uint16_t> samples) override {
    jpeg_decompress_struct& info = decoder_.info;
    if (info.output_scanline >= info.output_height) return false;
    JSAMPROW row = stored_.data();
    JDIMENSION got = 0;
    Guarded([&] { got = jpeg_read_scanlines(&info, &row, 1); });
    if (got != 1)
      RefuseOperation(name_ + " is no JPEG picture that can be read (a row is missing)");
    std::copy_n(stored_.begin(), std::min(samples.size(), stored_.size()), samples.begin());
    // The last row reads on to the picture's end marker, so a file cut there is told too.
    if (info.output_scanline == info.output_height) {
      Guarded([&] { jpeg_finish_decompress(&info); });
    }
    return true;
  }

 private:
  // A call into the library; its error comes back here and is refused naming the file.
  template <typename Call>
  void Guarded(const Call& call) {
    if (setjmp(decoder_.back) == 0) {
      call();
      return;
    }
    if (decoder_.failure) std::rethrow_exception(decoder_.failure);
    RefuseOperation(name_ + " is no JPEG picture that can be read (" + decoder_.message + ")");
  }

  std::string name_;
  BinaryFile file_;
  Decoder decoder_;
  PngPicture header_;
  std::vector<JSAMPLE> stored_;
};

}  // namespace

std::unique_ptr<PictureRows> OpenJpegRows(std::string_view name, int maxWidth) {
  return std::make_unique<JpegRows>(name, maxWidth);
}
