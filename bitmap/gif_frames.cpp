// Animated GIF frames through giflib, record by record, so that only the frame being read and
// the canvas (and a copy of it for a frame disposed of to the previous one) are held.
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "bitmap/animation_formats.h"
#include "platform/files.h"
#include "shell/refusal.h"

namespace {

// giflib's read errors in the user's words.
std::string GifErrorWords(int error) {
  switch (error) {
    case D_GIF_ERR_READ_FAILED:
    case D_GIF_ERR_EOF_TOO_SOON:
      return "it ends early";
    case D_GIF_ERR_NOT_GIF_FILE:
      return "it is no GIF file";
    case D_GIF_ERR_NO_SCRN_DSCR:
      return "its screen descriptor is missing";
    case D_GIF_ERR_NO_IMAG_DSCR:
      return "a frame's image descriptor is missing";
    case D_GIF_ERR_NO_COLOR_MAP:
      return "a colour table is missing";
    case D_GIF_ERR_WRONG_RECORD:
      return "a record of an unknown kind";
    case D_GIF_ERR_DATA_TOO_BIG:
      return "its compressed data is larger than the frame";
    case D_GIF_ERR_NOT_ENOUGH_MEM:
      return "no memory to read it";
    case D_GIF_ERR_IMAGE_DEFECT:
      return "its compressed data is damaged";
    default:
      return "it cannot be read";
  }
}

int ReadFromFile(GifFileType* gif, GifByteType* to, int count) {
  auto& file = *static_cast<BinaryFile*>(gif->UserData);
  const std::int64_t left = file.Size() - file.Position();
  const auto step = static_cast<int>(std::min<std::int64_t>(std::max(count, 0), left));
  if (step > 0) file.Read(to, static_cast<std::size_t>(step));
  return step;
}

struct GifCloser {
  void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};

// The rows of an interlaced frame come in four passes: every 8th from 0, from 4, every 4th from
// 2, every 2nd from 1.
constexpr std::array<int, 4> kPassStart = {0, 4, 2, 1};
constexpr std::array<int, 4> kPassStep = {8, 8, 4, 2};

class GifFrames final : public AnimationFrames {
 public:
  GifFrames(std::string_view name, int maxSide) : name_(name) {
    file_.OpenRead(name);
    int error = 0;
    gif_.reset(DGifOpen(&file_, ReadFromFile, &error));
    if (!gif_) Refuse(GifErrorWords(error));
    const int width = gif_->SWidth;
    const int height = gif_->SHeight;
    if (width <= 0 || height <= 0) Refuse("its screen has no pixels");
    if (width > maxSide || height > maxSide) {
      RefuseOperation(name_ + " is " + std::to_string(width) + " x " + std::to_string(height) +
                      " pixels: at most " + std::to_string(maxSide) + " pixels a side");
    }
    canvas_ = std::make_unique<Canvas>(width, height);
    row_.resize(static_cast<std::size_t>(width));
  }

  int Width() const override { return canvas_->width; }
  int Height() const override { return canvas_->height; }
  int DeclaredFrames() const override { return -1; }
  int DelayCentiseconds() const override { return delay_; }

  bool NextFrame(std::span<std::uint8_t> rgba) override {
    if (ended_) return false;
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    while (true) {
      GifRecordType record = UNDEFINED_RECORD_TYPE;
      Check(DGifGetRecordType(gif_.get(), &record));
      if (record == EXTENSION_RECORD_TYPE) {
        ReadExtension(control);
      } else if (record == IMAGE_DESC_RECORD_TYPE) {
        ReadImage(control);
        canvas_->CopyTo(rgba);
        delay_ = control.DelayTime;
        return true;
      } else if (record == TERMINATE_RECORD_TYPE) {
        if (frames_ == 0) Refuse("it holds no frame");
        ended_ = true;
        return false;
      } else {
        Refuse(GifErrorWords(D_GIF_ERR_WRONG_RECORD));
      }
    }
  }

 private:
  [[noreturn]] void Refuse(const std::string& why) const {
    const std::string at = frames_ > 0 ? "frame " + std::to_string(frames_ + 1) + ": " : "";
    RefuseOperation(name_ + " is no GIF picture that can be read (" + at + why + ")");
  }
  void Check(int status) const {
    if (status != GIF_OK) Refuse(GifErrorWords(gif_->Error));
  }

  // A graphics control extension sets the next frame's disposal, transparency and delay; the
  // others are passed over.
  void ReadExtension(GraphicsControlBlock& control) {
    int code = 0;
    GifByteType* block = nullptr;
    Check(DGifGetExtension(gif_.get(), &code, &block));
    // A control block of another length is passed over, as if it were not there.
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] == 4) {
      DGifExtensionToGCB(block[0], block + 1, &control);
    }
    while (block != nullptr) Check(DGifGetExtensionNext(gif_.get(), &block));
  }

  void ReadImage(const GraphicsControlBlock& control) {
    Check(DGifGetImageDesc(gif_.get()));
    // giflib keeps a record of every frame's descriptor: dropped at once, so that memory does
    // not grow with the number of frames.
    GifFreeSavedImages(gif_.get());
    gif_->ImageCount = 0;
    if (frames_ >= kMaxAnimationFrames) {
      Refuse("more than " + std::to_string(kMaxAnimationFrames) + " frames");
    }
    const GifImageDesc& desc = gif_->Image;
    if (!FrameFits(desc.Left, desc.Top, desc.Width, desc.Height, canvas_->width, canvas_->height)) {
      Refuse("a frame of " + std::to_string(desc.Width) + " x " + std::to_string(desc.Height) +
             " at " + std::to_string(desc.Left) + ", " + std::to_string(desc.Top) +
             " lies outside its " + std::to_string(canvas_->width) + " x " +
             std::to_string(canvas_->height) + " screen");
    }
    const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif_->SColorMap;
    if (map == nullptr) Refuse("a frame has no colour table");
    Dispose();
    if (control.DisposalMode == DISPOSE_PREVIOUS) previous_ = canvas_->rgba;
    if (desc.Interlace) {
      for (std::size_t pass = 0; pass < kPassStart.size(); ++pass) {
        for (int y = kPassStart[pass]; y < desc.Height; y += kPassStep[pass]) {
          DrawLine(desc, y, *map, control.TransparentColor);
        }
      }
    } else {
      for (int y = 0; y < desc.Height; ++y) DrawLine(desc, y, *map, control.TransparentColor);
    }
    ++frames_;
    disposal_ = control.DisposalMode;
    lastFrame_ = {desc.Left, desc.Top, desc.Width, desc.Height};
  }

  // The frame before, disposed of as its control said: to the background (transparent here) or
  // to the canvas as it was before it.
  void Dispose() {
    if (disposal_ == DISPOSE_BACKGROUND) {
      canvas_->Clear(lastFrame_[0], lastFrame_[1], lastFrame_[2], lastFrame_[3]);
    } else if (disposal_ == DISPOSE_PREVIOUS && !previous_.empty()) {
      canvas_->rgba.swap(previous_);
    }
    previous_.clear();
    disposal_ = DISPOSAL_UNSPECIFIED;
  }

  void DrawLine(const GifImageDesc& desc, int y, const ColorMapObject& map, int transparent) {
    Check(DGifGetLine(gif_.get(), row_.data(), desc.Width));
    std::uint8_t* to = canvas_->Pixel(desc.Left, desc.Top + y);
    for (int x = 0; x < desc.Width; ++x, to += 4) {
      const int index = row_[static_cast<std::size_t>(x)];
      // A transparent pixel, or one beyond the table, leaves the canvas as it was.
      if (index == transparent || index >= map.ColorCount) continue;
      const GifColorType& colour = map.Colors[index];
      to[0] = colour.Red;
      to[1] = colour.Green;
      to[2] = colour.Blue;
      to[3] = 255;
    }
  }

  std::string name_;
  BinaryFile file_;
  std::unique_ptr<GifFileType, GifCloser> gif_;
  std::unique_ptr<Canvas> canvas_;
  std::vector<GifPixelType> row_;
  std::vector<std::uint8_t> previous_;  // the canvas before a frame disposed of to it
  std::array<int, 4> lastFrame_{};      // left, top, width, height
  int disposal_ = DISPOSAL_UNSPECIFIED;
  int frames_ = 0;
  int delay_ = 0;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<AnimationFrames> OpenGifFrames(std::string_view name, int maxSide) {
  return std::make_unique<GifFrames>(name, maxSide);
}
