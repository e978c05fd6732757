/*
 * Keeps a copy of the latest frame and palette in memory, which SavePpm turns into RGB bytes.
 */
#include "platform/backends/headless_presenter.h"

#include <cstdio>
#include <memory>

void HeadlessPresenter::Open(int width, int height) {
  open_ = true;
  width_ = width;
  height_ = height;
  ++opens_;
  pixels_.assign(static_cast<std::size_t>(width) * height, 0);
}

// Only the flag changes, so the last frame can still be read or saved after closing.
void HeadlessPresenter::Close() {
  open_ = false;
}

void HeadlessPresenter::Present(std::span<const std::uint8_t> pixels, int width, int height,
                                const std::array<PresenterColour, 256>& palette) {
  width_ = width;
  height_ = height;
  pixels_.assign(pixels.begin(), pixels.end());
  palette_ = palette;
  ++frames_;
}

bool HeadlessPresenter::SavePpm(const std::string& path) const {
  // The deleter closes the file on every return path and is not called for a null pointer.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!out) return false;
  std::fprintf(out.get(), "P6\n%d %d\n255\n", width_, height_);
  for (std::uint8_t index : pixels_) {
    // An 8-bit index cannot run past the 256 palette entries.
    const PresenterColour& c = palette_[index];
    const std::uint8_t rgb[3] = {c.red, c.green, c.blue};
    if (std::fwrite(rgb, 1, 3, out.get()) != 3) return false;
  }
  return true;
}
