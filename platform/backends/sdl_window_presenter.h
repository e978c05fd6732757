#pragma once
// Shows the framebuffer in a desktop window (SDL2), scaled by a whole factor, and reads the keys
// typed in it with the console's key codes. Part of the desktop module; all its calls come from
// one thread, the window's own.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/backends/desktop_window.h"
#include "platform/pixel_layout.h"

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;

class SdlWindowPresenter : public DesktopWindow {
  struct Token {
    explicit Token() = default;
  };

 public:
  // Nothing when no display can be reached (SDL's "offscreen" and "dummy" drivers count as none).
  static std::unique_ptr<SdlWindowPresenter> Create();
  explicit SdlWindowPresenter(Token) {}  // through Create only: it sets SDL up first
  ~SdlWindowPresenter() override;
  SdlWindowPresenter(const SdlWindowPresenter&) = delete;
  SdlWindowPresenter& operator=(const SdlWindowPresenter&) = delete;

  void Open(int width, int height) override;
  void Close() override;
  bool Showing() const override;

 private:
  void TakeEvents() override;
  void ShowTitle(const std::string& title) override;
  void Handle(const SDL_Event& event);
  void ToggleFullScreen();
  // The window sized for a screen of width x height at the largest whole scale that fits.
  void FitWindow(int width, int height, bool centre);
  // Every row is drawn where the window's surface is new.
  void Draw(int first, int end, bool newColours) override;

  SDL_Window* window_ = nullptr;
  // Where the picture lies on the window's surface, and the palette in the surface's format.
  const SDL_Surface* surface_ = nullptr;
  int surfaceWidth_ = 0, surfaceHeight_ = 0;
  PixelLayout layout_;
  std::array<std::uint32_t, 256> colours_{};
  std::vector<std::uint32_t> line_;  // one row of the picture as it goes on the surface
  bool fullScreen_ = false;          // F11 or Alt+Enter; kept for the screens that follow
};
