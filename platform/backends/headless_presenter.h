#pragma once
// Shows nothing: keeps the last frame so that tests and tools can look at it or save it.
#include <string>
#include <vector>

#include "platform/presenter.h"

class HeadlessPresenter : public Presenter {
 public:
  void Open(int width, int height) override;
  void Close() override;
  void Present(std::span<const std::uint8_t> pixels, int width, int height,
               const std::array<PresenterColour, 256>& palette) override;
  void WaitFrame() override {}
  void SetStatus(std::string_view status) override { status_ = status; }

  bool IsOpen() const { return open_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Opens() const { return opens_; }
  long Frames() const { return frames_; }
  const std::vector<std::uint8_t>& LastFrame() const { return pixels_; }
  const std::array<PresenterColour, 256>& LastPalette() const { return palette_; }
  const std::string& Status() const { return status_; }
  // Writes the last frame as a binary PPM picture.
  bool SavePpm(const std::string& path) const;

 private:
  bool open_ = false;
  int width_ = 0, height_ = 0, opens_ = 0;
  long frames_ = 0;
  std::vector<std::uint8_t> pixels_;
  std::array<PresenterColour, 256> palette_{};
  std::string status_;
};
