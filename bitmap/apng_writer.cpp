// APNG of our own over zlib, written through BinaryFile as frames come: the first frame whole
// in IDAT, each later one only as the rectangle that changed, in fdAT, replacing that part of
// the frame before (dispose_op none, blend_op source). acTL's frame count is known only at the
// end: it is written as 0 first and again once Finish knows it.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "bitmap/animation_writer.h"
#include "bitmap/frame_change.h"
#include "bitmap/png_chunks.h"
#include "bitmap/png_file.h"
#include "bitmap/png_rows.h"
#include "platform/files.h"

namespace {

constexpr std::size_t kChunkData = std::size_t{64} << 10;  // compressed bytes per IDAT or fdAT
constexpr std::uint8_t kFilterNone = 0;
constexpr std::uint8_t kFilterSub = 1;

void PutBig16(std::vector<std::uint8_t>& bytes, unsigned value) {
  bytes.push_back(std::uint8_t(value >> 8));
  bytes.push_back(std::uint8_t(value));
}

class ApngWriter final : public AnimationWriter {
 public:
  ApngWriter(std::string_view name, const AnimationLayout& layout, std::string_view shownAs)
      : layout_(layout), pixelBytes_(layout.trueColour ? 3 : 1) {
    if ((!layout.trueColour && layout.palette == nullptr) || layout.width < 1 ||
        layout.height < 1) {
      throw std::invalid_argument("an APNG needs a size, and a palette for palette frames");
    }
    if (deflateInit(&stream_, kPngRowCompression.zlibLevel) != Z_OK) throw std::bad_alloc();
    file_.Create(name, shownAs);
    file_.Write(kPngSignature.data(), kPngSignature.size());
    std::vector<std::uint8_t> data;
    PutBig32(data, std::uint32_t(layout.width));
    PutBig32(data, std::uint32_t(layout.height));
    data.insert(data.end(), {8, std::uint8_t(layout.trueColour ? 2 : 3), 0, 0, 0});
    WritePngChunk(file_, "IHDR", data);
    if (!layout.trueColour) {
      data.clear();
      for (const RGBQUAD& entry : *layout.palette) {
        data.insert(data.end(), {entry.rgbRed, entry.rgbGreen, entry.rgbBlue});
      }
      WritePngChunk(file_, "PLTE", data);
    }
    actlAt_ = file_.Position();
    Actl(0);
    const auto size = static_cast<std::size_t>(layout.width) * std::size_t(layout.height) *
                      std::size_t(pixelBytes_);
    previous_.resize(size);
    row_.resize(static_cast<std::size_t>(layout.width * pixelBytes_) + 1);
    sub_.resize(row_.size());
    out_.resize(kChunkData);
  }

  ~ApngWriter() override { deflateEnd(&stream_); }

  void AddFrame(std::span<const std::uint8_t> pixels) override {
    if (pixels.size() != previous_.size()) throw std::invalid_argument("a frame of another size");
    const FrameRect rect =
        frames_ == 0 ? FrameRect{0, 0, layout_.width, layout_.height}
                     : ChangedRect(previous_, pixels, layout_.width, layout_.height, pixelBytes_);
    std::vector<std::uint8_t> data;
    PutBig32(data, sequence_++);
    PutBig32(data, std::uint32_t(rect.width));
    PutBig32(data, std::uint32_t(rect.height));
    PutBig32(data, std::uint32_t(rect.left));
    PutBig32(data, std::uint32_t(rect.top));
    PutBig16(data, unsigned(std::clamp(layout_.delayCentiseconds, 0, 65535)));
    PutBig16(data, 100);
    data.insert(data.end(), {0, 0});  // dispose_op none, blend_op source
    WritePngChunk(file_, "fcTL", data);

    deflateReset(&stream_);
    stream_.next_out = out_.data();
    stream_.avail_out = static_cast<uInt>(out_.size());
    const auto rowBytes = static_cast<std::size_t>(rect.width * pixelBytes_);
    const auto stride = static_cast<std::size_t>(layout_.width * pixelBytes_);
    for (int y = rect.top; y < rect.top + rect.height; ++y) {
      const std::uint8_t* from =
          pixels.data() + std::size_t(y) * stride + std::size_t(rect.left * pixelBytes_);
      Compress(FilterRow(std::span(from, rowBytes)), Z_NO_FLUSH);
    }
    Compress({}, Z_FINISH);
    std::copy(pixels.begin(), pixels.end(), previous_.begin());
    ++frames_;
  }

  void Finish() override {
    if (frames_ == 0) throw std::logic_error("an APNG of no frame");
    WritePngChunk(file_, "IEND", {});
    const std::int64_t end = file_.Position();
    file_.Seek(actlAt_);
    Actl(std::uint32_t(frames_));
    file_.Seek(end);
    file_.Close();
  }

 private:
  void Actl(std::uint32_t frames) {
    std::vector<std::uint8_t> data;
    PutBig32(data, frames);
    PutBig32(data, std::uint32_t(std::max(layout_.loops, 0)));
    WritePngChunk(file_, "acTL", data);
  }

  // The first frame's data is IDAT; a later frame's is fdAT, each chunk numbered in turn.
  void Emit(std::size_t count) {
    if (count == 0) return;
    const std::span<const std::uint8_t> bytes(out_.data(), count);
    if (frames_ == 0) {
      WritePngChunk(file_, "IDAT", bytes);
      return;
    }
    std::vector<std::uint8_t> data;
    data.reserve(count + 4);
    PutBig32(data, sequence_++);
    data.insert(data.end(), bytes.begin(), bytes.end());
    WritePngChunk(file_, "fdAT", data);
  }

  void Compress(std::span<const std::uint8_t> bytes, int flush) {
    stream_.next_in = const_cast<Bytef*>(bytes.data());
    stream_.avail_in = static_cast<uInt>(bytes.size());
    for (;;) {
      const int result = deflate(&stream_, flush);
      if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
        throw std::runtime_error("zlib deflate failed");
      }
      const bool full = stream_.avail_out == 0;
      if (full || result == Z_STREAM_END) {
        Emit(out_.size() - stream_.avail_out);
        stream_.next_out = out_.data();
        stream_.avail_out = static_cast<uInt>(out_.size());
      }
      if (result == Z_STREAM_END) return;
      if (flush != Z_FINISH && stream_.avail_in == 0 && !full) return;
    }
  }

  // A palette row unfiltered (its indices gain nothing from a filter); an RGB row with Sub
  // where that leaves smaller differences, as the usual sum-of-magnitudes guess tells.
  std::span<const std::uint8_t> FilterRow(std::span<const std::uint8_t> pixels) {
    row_[0] = kFilterNone;
    std::copy(pixels.begin(), pixels.end(), row_.begin() + 1);
    const std::size_t size = pixels.size() + 1;
    if (!layout_.trueColour) return std::span(row_.data(), size);
    sub_[0] = kFilterSub;
    long plain = 0;
    long sub = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      const std::uint8_t left = i >= 3 ? pixels[i - 3] : 0;
      sub_[i + 1] = std::uint8_t(pixels[i] - left);
      plain += std::abs(int(std::int8_t(pixels[i])));
      sub += std::abs(int(std::int8_t(sub_[i + 1])));
    }
    return std::span(sub < plain ? sub_.data() : row_.data(), size);
  }

  AnimationLayout layout_;
  int pixelBytes_;
  BinaryFile file_;
  z_stream stream_{};
  std::int64_t actlAt_ = 0;
  std::uint32_t sequence_ = 0;  // fcTL and fdAT chunks share one count
  std::vector<std::uint8_t> previous_;
  std::vector<std::uint8_t> row_;  // a row as stored: its filter byte, then its bytes
  std::vector<std::uint8_t> sub_;
  std::vector<std::uint8_t> out_;
  int frames_ = 0;
};

}  // namespace

std::unique_ptr<AnimationWriter> MakeApngWriter(std::string_view name,
                                                const AnimationLayout& layout,
                                                std::string_view shownAs) {
  return std::make_unique<ApngWriter>(name, layout, shownAs);
}
