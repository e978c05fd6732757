/*
 * Reads a true-colour BMP one row at a time, so no more than one row of pixels is held in memory.
 * The constructor does all the checking of headers, channel masks, width and file length, and
 * settles the row order, stride and start of the rows. NextRow relies on those values: it turns
 * its count of rows delivered into a file offset, seeks there and reorders the bytes.
 */
#include "bitmap/bmp24_rows.h"

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "bitmap/bmp.h"
#include "platform/files.h"
#include "shell/refusal.h"

namespace {

constexpr int kBiBitfields = 3;
constexpr std::int64_t kMasksOffset = kFileHeaderSize + kInfoHeaderSize;
// The one layout of channel masks read: the same as an uncompressed file's.
constexpr std::array<std::uint32_t, 3> kRgbMasks = {0x00FF0000, 0x0000FF00, 0x000000FF};

// Each byte is widened before its shift, so the top byte cannot reach a sign bit: 00 00 FF 00
// gives 0x00FF0000.
std::uint32_t LittleEndian32(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[3]} << 24;
}

class Bmp24Rows final : public PictureRows {
 public:
  Bmp24Rows(std::string_view name, int maxWidth) : name_(name) {
    file_.OpenRead(name);
    if (file_.Size() < kMasksOffset) Refuse("it ends inside its headers");
    BmpHeaders headers;
    ReadHeaders(file_, headers);
    const BITMAPINFOHEADER& info = headers.info;
    const int bits = info.biBitCount;
    if (info.biSize < kInfoHeaderSize) Refuse("its info header is of an old form");
    if (bits != 24 && bits != 32) Refuse("its pixels are not of 24 or 32 bits");
    // The masks follow the first 40 header bytes, also in the wider header forms. A 24-bit file
    // with this compression falls through to the refusal.
    if (info.biCompression == kBiBitfields && bits == 32) {
      RequireRgbMasks();
    } else if (info.biCompression != kBiRgb) {
      Refuse("its pixels are compressed");
    }
    if (info.biWidth < 1 || info.biWidth > maxWidth) {
      RefuseOperation(name_ + " is " + std::to_string(info.biWidth) +
                      " pixels wide: pictures must be 1 to " + std::to_string(maxWidth) +
                      " pixels wide");
    }
    // INT32_MIN has no positive counterpart, so std::abs below would overflow on it.
    if (info.biHeight == 0 || info.biHeight == INT32_MIN) Refuse("its height is no size");
    bottomUp_ = info.biHeight > 0;
    header_.width = info.biWidth;
    header_.height = std::abs(info.biHeight);
    header_.bitDepth = 8;
    header_.colourType = kPngRgb;
    bytesPerPixel_ = bits / 8;
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 3 bytes make 15, stored as 16.
    stride_ = (static_cast<std::int64_t>(info.biWidth) * bytesPerPixel_ + 3) / 4 * 4;
    rowsAt_ = headers.file.bfOffBits;
    if (rowsAt_ < kMasksOffset) Refuse("its rows start inside its headers");
    // Every row's bytes, the last row's padding aside, lie within the file.
    const std::int64_t end =
        rowsAt_ + stride_ * (header_.height - 1) + std::int64_t{info.biWidth} * bytesPerPixel_;
    if (end > file_.Size()) Refuse("it holds fewer bytes than its rows need");
    // Without the padding, so reading the last row stays within the length checked above.
    stored_.resize(static_cast<std::size_t>(info.biWidth) *
                   static_cast<std::size_t>(bytesPerPixel_));
  }

  const PngPicture& Header() const override { return header_; }

  bool NextRow(std::span<std::uint16_t> samples) override {
    if (next_ >= header_.height) return false;
    // In a bottom-up file of 3 rows, the first call reads stored row 2 and the third reads row 0.
    const int stored = bottomUp_ ? header_.height - 1 - next_ : next_;
    ++next_;
    file_.Seek(rowsAt_ + stride_ * stored);
    file_.Read(stored_.data(), stored_.size());
    const auto width = static_cast<std::size_t>(header_.width);
    const auto step = static_cast<std::size_t>(bytesPerPixel_);
    // A span too short for the row gets only the whole pixels that fit; samples stay in 0..255,
    // matching the bit depth of 8.
    for (std::size_t x = 0; x < width && 3 * x + 2 < samples.size(); ++x) {
      // Stored blue, green, red.
      samples[3 * x] = stored_[x * step + 2];
      samples[3 * x + 1] = stored_[x * step + 1];
      samples[3 * x + 2] = stored_[x * step];
    }
    return true;
  }

 private:
  [[noreturn]] void Refuse(const std::string& why) const {
    RefuseOperation(name_ + " is no 24- or 32-bit BMP picture that can be read (" + why + ")");
  }

  void RequireRgbMasks() {
    std::array<std::uint8_t, 12> bytes{};
    if (file_.Size() < kMasksOffset + 12) Refuse("it ends inside its channel masks");
    // This moves the file position, which is harmless because NextRow seeks before each read.
    file_.Seek(kMasksOffset);
    file_.Read(bytes.data(), bytes.size());
    for (std::size_t k = 0; k < kRgbMasks.size(); ++k) {
      if (LittleEndian32(bytes.data() + 4 * k) != kRgbMasks.at(k)) {
        Refuse("its channel masks are not 8 bits each of red, green and blue");
      }
    }
  }

  std::string name_;
  BinaryFile file_;
  PngPicture header_;
  bool bottomUp_ = true;
  int bytesPerPixel_ = 3;
  std::int64_t stride_ = 0;
  std::int64_t rowsAt_ = 0;
  std::vector<std::uint8_t> stored_;
  int next_ = 0;
};

}  // namespace

std::unique_ptr<PictureRows> OpenBmp24Rows(std::string_view name, int maxWidth) {
  return std::make_unique<Bmp24Rows>(name, maxWidth);
}
