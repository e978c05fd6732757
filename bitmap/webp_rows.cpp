/*
 * Opens a WebP picture by reading, checking and decoding it in the constructor, so that NextRow
 * only copies from memory. The checks run from cheap to costly: the file's size before it is read,
 * then its features and dimensions before the pixel buffer is made. Whatever fails there is
 * reported through RefuseOperation with the file's name.
 */
#include "bitmap/webp_rows.h"

#include <webp/decode.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/files.h"
#include "shell/refusal.h"

namespace {

// The file is read whole before anything is known of it: files beyond this are refused unread.
constexpr std::int64_t kMaxWebpFileBytes = std::int64_t{64} << 20;

// Gives the words Refuse puts in brackets; a status without a case of its own counts as damaged
// data.
std::string VP8Failure(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
      return "no memory to decode it";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
      return "it uses a feature this program does not read, such as animation";
    case VP8_STATUS_NOT_ENOUGH_DATA:
      return "it ends early";
    default:
      return "its data is damaged";
  }
}

class WebpRows final : public PictureRows {
 public:
  WebpRows(std::string_view name, int maxWidth) : name_(name) {
    BinaryFile file;
    file.OpenRead(name);
    if (file.Size() > kMaxWebpFileBytes) {
      RefuseOperation(name_ + " is too large a WebP file: " + std::to_string(file.Size()) +
                      " bytes (at most " + std::to_string(kMaxWebpFileBytes) + ")");
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.Size()));
    // An empty file skips the read and is left for WebPGetFeatures to turn down.
    if (!bytes.empty() && !file.IsNul()) file.Read(bytes.data(), bytes.size());
    file.Close();
    WebPBitstreamFeatures features{};
    if (const VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &features);
        status != VP8_STATUS_OK) {
      Refuse(VP8Failure(status));
    }
    // libwebp reports an animation by a flag, not by a failing status, so it needs a test of its
    // own.
    if (features.has_animation) Refuse(VP8Failure(VP8_STATUS_UNSUPPORTED_FEATURE));
    if (features.width > maxWidth) {
      RefuseOperation(name_ + " is " + std::to_string(features.width) +
                      " pixels wide: pictures must be 1 to " + std::to_string(maxWidth) +
                      " pixels wide");
    }
    // Multiplied in 64 bits, so the product cannot overflow before it is compared.
    if (std::int64_t{features.width} * features.height > kMaxWholePixels) {
      RefuseOperation(name_ + " is too large: " + std::to_string(features.width) + " x " +
                      std::to_string(features.height) + " pixels");
    }
    header_.width = features.width;
    header_.height = features.height;
    header_.bitDepth = 8;
    header_.colourType = features.has_alpha ? kPngRgbAlpha : kPngRgb;
    const auto channels = static_cast<std::size_t>(header_.Channels());
    rowBytes_ = static_cast<std::size_t>(header_.width) * channels;
    pixels_.resize(rowBytes_ * static_cast<std::size_t>(header_.height));
    // The stride is exactly one row without padding, which is what lets NextRow find row y at y *
    // rowBytes_.
    const auto stride = static_cast<int>(rowBytes_);
    const std::uint8_t* made =
        features.has_alpha
            ? WebPDecodeRGBAInto(bytes.data(), bytes.size(), pixels_.data(), pixels_.size(), stride)
            : WebPDecodeRGBInto(bytes.data(), bytes.size(), pixels_.data(), pixels_.size(), stride);
    // These decoders give only a null pointer and no status, so the message has to name both
    // causes.
    if (made == nullptr) Refuse("its data is damaged or ends early");
  }

  const PngPicture& Header() const override { return header_; }

  bool NextRow(std::span<std::uint16_t> samples) override {
    // After the last row `samples` is left untouched.
    if (next_ >= header_.height) return false;
    const auto row =
        std::span(pixels_).subspan(static_cast<std::size_t>(next_++) * rowBytes_, rowBytes_);
    // Each 8-bit value is widened but not scaled: 255 stays 255. The shorter of the two lengths
    // decides how much is copied.
    std::copy_n(row.begin(), std::min(samples.size(), row.size()), samples.begin());
    return true;
  }

 private:
  // The constructor goes on after each call as if the check had passed, so this must never return.
  [[noreturn]] void Refuse(const std::string& why) const {
    RefuseOperation(name_ + " is no WebP picture that can be read (" + why + ")");
  }

  std::string name_;
  PngPicture header_;
  std::vector<std::uint8_t> pixels_;
  std::size_t rowBytes_ = 0;
  int next_ = 0;
};

}  // namespace

std::unique_ptr<PictureRows> OpenWebpRows(std::string_view name, int maxWidth) {
  return std::make_unique<WebpRows>(name, maxWidth);
}
