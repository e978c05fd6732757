// Animated GIF through giflib, written through BinaryFile. The first frame is stored whole; each
// later one only as the rectangle that changed, its unchanged pixels there made transparent
// where an index is free for it, over the frame before (disposal "do not dispose").
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "bitmap/animation_writer.h"
#include "bitmap/frame_change.h"
#include "platform/files.h"
#include "shell/refusal.h"

namespace {

// Each frame stays on the screen, which the later partial rectangles and their transparent pixels
// depend on.
constexpr int kDoNotDispose = 1;

// Calls come in a fixed order: the constructor writes the screen, palette and loop block, AddFrame
// follows once per frame, and Finish comes last. Bytes go from giflib through Write to file_; an
// exception there waits in failure_ until the giflib call has returned.
class GifWriter final : public AnimationWriter {
 public:
  GifWriter(std::string_view name, const AnimationLayout& layout, std::string_view shownAs)
      : layout_(layout), shown_(shownAs.empty() ? name : shownAs) {
    // The layout is checked before the file is created, so a bad one leaves nothing on disk.
    if (layout.trueColour) throw std::invalid_argument("a GIF holds palette frames only");
    if (layout.palette == nullptr || layout.width < 1 || layout.height < 1 ||
        layout.width > 65535 || layout.height > 65535) {
      throw std::invalid_argument("a GIF needs a palette and a size of 1 to 65535");
    }
    file_.Create(name, shownAs);
    int error = 0;
    // giflib keeps this pointer as UserData for Write, so the object must stay at its address
    // while gif_ is open.
    gif_ = EGifOpen(this, &GifWriter::Write, &error);
    if (gif_ == nullptr) Refuse(error);
    // Selects GIF89a, which the extension blocks need. It has to come before the screen
    // descriptor, since the version is written with that.
    EGifSetGifVersion(gif_, true);
    std::array<GifColorType, 256> colours{};
    for (std::size_t k = 0; k < colours.size(); ++k) {
      const RGBQUAD& entry = layout.palette->at(k);
      colours.at(k) = GifColorType{entry.rgbRed, entry.rgbGreen, entry.rgbBlue};
    }
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    if (map == nullptr) throw std::bad_alloc();
    // The status is kept and checked only after the map is freed, as Check may throw. giflib holds
    // its own copy of the map.
    const int put = EGifPutScreenDesc(gif_, layout.width, layout.height, 8, 0, map);
    GifFreeMapObject(map);
    Check(put);
    // NETSCAPE2.0: sub-block 1 holds the loop count, little-endian; 0 plays for ever.
    const auto loops = static_cast<unsigned>(std::clamp(layout.loops, 0, 65535));
    // A count of 300 is stored as 1, 44, 1, since 300 = 1 x 256 + 44.
    const std::array<GifByteType, 3> loop{1, GifByteType(loops & 0xff), GifByteType(loops >> 8)};
    Check(EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE));
    Check(EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0"));
    Check(EGifPutExtensionBlock(gif_, int(loop.size()), loop.data()));
    Check(EGifPutExtensionTrailer(gif_));
    const auto size = static_cast<std::size_t>(layout.width) * std::size_t(layout.height);
    // Its size is also what AddFrame checks each frame against; the zeros in it are never
    // compared, as the first frame is stored whole.
    previous_.resize(size);
    line_.resize(static_cast<std::size_t>(layout.width));
  }

  ~GifWriter() override {
    // Closing still writes through file_, which is alive here because members are destroyed after
    // this body. Write lets no exception out, so none leaves the destructor.
    if (gif_ != nullptr) EGifCloseFile(gif_, nullptr);  // the file is closed without a report
  }

  void AddFrame(std::span<const std::uint8_t> pixels) override {
    if (pixels.size() != previous_.size()) throw std::invalid_argument("a frame of another size");
    const FrameRect rect = frames_ == 0
                               ? FrameRect{0, 0, layout_.width, layout_.height}
                               : ChangedRect(previous_, pixels, layout_.width, layout_.height, 1);
    // With all 256 indices in use there is no transparency, and the rectangle's pixels are stored
    // as they are.
    const int transparent = frames_ == 0 ? NO_TRANSPARENT_COLOR : FreeIndex(pixels, rect);
    GraphicsControlBlock control{};
    control.DisposalMode = kDoNotDispose;
    control.UserInputFlag = false;
    control.DelayTime = std::clamp(layout_.delayCentiseconds, 0, 65535);
    control.TransparentColor = transparent;
    std::array<GifByteType, 4> extension{};
    EGifGCBToExtension(&control, extension.data());
    // A control extension applies to the image that follows it, so it goes out before the
    // descriptor.
    Check(EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, int(extension.size()), extension.data()));
    // No local colour table: all frames share the global one, so equal indices mean equal colours
    // and frames can be compared by index.
    Check(EGifPutImageDesc(gif_, rect.left, rect.top, rect.width, rect.height, false, nullptr));
    const auto width = static_cast<std::size_t>(layout_.width);
    for (int y = rect.top; y < rect.top + rect.height; ++y) {
      const std::size_t start = static_cast<std::size_t>(y) * width + std::size_t(rect.left);
      for (int x = 0; x < rect.width; ++x) {
        const std::size_t at = start + std::size_t(x);
        // With 5 5 7 before and 5 9 7 now, index 0 is free and the row is stored as 0 9 0.
        const bool same = transparent != NO_TRANSPARENT_COLOR && pixels[at] == previous_[at];
        line_[std::size_t(x)] = same ? GifPixelType(transparent) : pixels[at];
      }
      Check(EGifPutLine(gif_, line_.data(), rect.width));
    }
    // Must wait until the rows are written, as they are compared with the old contents.
    std::copy(pixels.begin(), pixels.end(), previous_.begin());
    ++frames_;
  }

  void Finish() override {
    if (frames_ == 0) throw std::logic_error("a GIF of no frame");
    int error = 0;
    const int closed = EGifCloseFile(gif_, &error);  // writes the trailer and frees, either way
    // Cleared at once, before anything below can throw, so that the destructor does not close the
    // freed handle again.
    gif_ = nullptr;
    // The file layer's own exception goes first, since giflib would report it merely as a failed
    // write.
    if (failure_) std::rethrow_exception(failure_);
    if (closed != GIF_OK) Refuse(error);
    file_.Close();
  }

 private:
  // An index that no pixel of the rectangle uses, or NO_TRANSPARENT_COLOR.
  int FreeIndex(std::span<const std::uint8_t> pixels, const FrameRect& rect) const {
    // Unchanged pixels count as used too. The index must match no pixel of the new frame here, or
    // a changed pixel of that colour would let the old one show through.
    std::array<bool, 256> used{};
    const auto width = static_cast<std::size_t>(layout_.width);
    for (int y = rect.top; y < rect.top + rect.height; ++y) {
      const std::size_t start = static_cast<std::size_t>(y) * width + std::size_t(rect.left);
      for (int x = 0; x < rect.width; ++x) used.at(pixels[start + std::size_t(x)]) = true;
    }
    const auto free = std::find(used.begin(), used.end(), false);
    return free == used.end() ? NO_TRANSPARENT_COLOR : int(free - used.begin());
  }

  static int Write(GifFileType* gif, const GifByteType* data, int count) {
    auto& writer = *static_cast<GifWriter*>(gif->UserData);
    // After one failure nothing more is written; a count of 0 tells giflib that the write failed.
    if (writer.failure_) return 0;
    try {
      writer.file_.Write(data, static_cast<std::size_t>(count));
      return count;
    } catch (...) {
      // Nothing may unwind through giflib: the failure is thrown again once it returns.
      writer.failure_ = std::current_exception();
      return 0;
    }
  }

  void Check(int result) {
    if (failure_) std::rethrow_exception(failure_);
    if (result != GIF_OK) Refuse(gif_ != nullptr ? gif_->Error : 0);
  }

  [[noreturn]] void Refuse(int error) const {
    // Null for a code giflib has no text for, hence the fallback below.
    const char* reason = GifErrorString(error);
    RefuseOperation(shown_ + " cannot be made as a GIF (" + (reason ? reason : "giflib") + ")");
  }

  // A copy, but its palette pointer is followed only in the constructor, so the palette need not
  // outlive that.
  AnimationLayout layout_;
  std::string shown_;
  BinaryFile file_;
  GifFileType* gif_ = nullptr;
  std::exception_ptr failure_;  // what the file layer threw inside a call of giflib
  std::vector<std::uint8_t> previous_;
  // One row of the full width, enough for any rectangle.
  std::vector<GifPixelType> line_;
  int frames_ = 0;
};

}  // namespace

std::unique_ptr<AnimationWriter> MakeGifWriter(std::string_view name, const AnimationLayout& layout,
                                               std::string_view shownAs) {
  return std::make_unique<GifWriter>(name, layout, shownAs);
}
