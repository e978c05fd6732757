#pragma once
// Shows the framebuffer in a desktop window (SDL2), scaled by a whole factor, and reads the keys
// typed in it with the console's key codes.
#include <chrono>
#include <deque>
#include <memory>

#include "platform/backends/window_input.h"
#include "platform/presenter.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

class SdlWindowPresenter : public Presenter, public WindowInput {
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
  void Present(std::span<const std::uint8_t> pixels, int width, int height,
               const std::array<PresenterColour, 256>& palette) override;
  int PollKey() override;
  bool Showing() const override;
  void WaitFrame() override;

  bool IsOpen() const { return window_ != nullptr; }
  int Scale() const { return scale_; }

 private:
  void PumpEvents();
  void Handle(const SDL_Event& event);
  void Push(int key);
  void Redraw();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int width_ = 0, height_ = 0, scale_ = 1;
  std::deque<int> keys_;
  std::chrono::steady_clock::time_point lastFrame_{};
};
