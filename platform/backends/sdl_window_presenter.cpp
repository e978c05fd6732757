#include "platform/backends/sdl_window_presenter.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "platform/console_backend.h"

namespace {

constexpr auto kFrameInterval = std::chrono::milliseconds(16);
constexpr std::size_t kMaxQueuedKeys = 64;  // like a keyboard buffer: later keys are dropped

// The window may use this much of the desktop, leaving room for its frame and the panels.
constexpr int kDesktopPercent = 90;

struct KeyCode {
  SDL_Keycode key;
  int code;
};

// Keys that give no text, with their DOS codes; extended keys are kKeyExtended + second code.
constexpr KeyCode kKeyCodes[] = {
    {SDLK_RETURN, 13},
    {SDLK_KP_ENTER, 13},
    {SDLK_ESCAPE, 27},
    {SDLK_BACKSPACE, 8},
    {SDLK_UP, kKeyExtended + kKeyUp},
    {SDLK_DOWN, kKeyExtended + kKeyDown},
    {SDLK_LEFT, kKeyExtended + kKeyLeft},
    {SDLK_RIGHT, kKeyExtended + kKeyRight},
    {SDLK_HOME, kKeyExtended + kKeyHome},
    {SDLK_END, kKeyExtended + kKeyEnd},
    {SDLK_PAGEUP, kKeyExtended + kKeyPageUp},
    {SDLK_PAGEDOWN, kKeyExtended + kKeyPageDown},
    {SDLK_INSERT, kKeyExtended + kKeyInsert},
    {SDLK_DELETE, kKeyExtended + kKeyDelete},
};
constexpr int kShiftTab = kKeyExtended + 15;

int KeyDownCode(const SDL_Keysym& keysym) {
  const SDL_Keycode key = keysym.sym;
  if (key == SDLK_TAB) return (keysym.mod & KMOD_SHIFT) ? kShiftTab : 9;
  // Ctrl+letter gives no text event, so it is read here: Ctrl-A is 1, Ctrl-C is 3.
  if ((keysym.mod & KMOD_CTRL) && !(keysym.mod & KMOD_ALT) && key >= SDLK_a && key <= SDLK_z) {
    return 1 + (key - SDLK_a);
  }
  if (key >= SDLK_F1 && key <= SDLK_F10) return kKeyExtended + kKeyF1 + (key - SDLK_F1);
  for (const KeyCode& k : kKeyCodes) {
    if (k.key == key) return k.code;
  }
  return kKeyNone;
}

bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

}  // namespace

std::unique_ptr<SdlWindowPresenter> SdlWindowPresenter::Create() {
  // With no desktop named anywhere SDL finds none either, and its attempts print warnings over
  // the terminal; a driver the user names is always tried.
  if (!Named("SDL_VIDEODRIVER") && !Named("DISPLAY") && !Named("WAYLAND_DISPLAY")) return nullptr;
  // The console owns Ctrl-C and the terminating signals.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string_view name = driver ? driver : "";
  if (name.empty() || name == "offscreen" || name == "dummy") {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  return std::make_unique<SdlWindowPresenter>(Token{});
}

SdlWindowPresenter::~SdlWindowPresenter() {
  Close();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlWindowPresenter::Open(int width, int height) {
  Close();
  if (width <= 0 || height <= 0) return;
  SDL_Rect desktop{0, 0, width, height};
  if (SDL_GetDisplayUsableBounds(0, &desktop) != 0) SDL_GetDisplayBounds(0, &desktop);
  const int roomX = desktop.w * kDesktopPercent / 100, roomY = desktop.h * kDesktopPercent / 100;
  scale_ = std::max(1, std::min(roomX / width, roomY / height));

  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  window_ = SDL_CreateWindow("VORLAX", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             width * scale_, height * scale_, SDL_WINDOW_SHOWN);
  if (!window_) return;
  // No vsync: a present must never hold up the drawing.
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_) {
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 width, height);
  }
  if (!texture_) {
    Close();
    return;
  }
  width_ = width;
  height_ = height;
  SDL_RaiseWindow(window_);
  SDL_StartTextInput();
}

void SdlWindowPresenter::Close() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  width_ = height_ = 0;
  PumpEvents();  // lets the window disappear now, not at the next key read
}

void SdlWindowPresenter::Present(std::span<const std::uint8_t> pixels, int width, int height,
                                 const std::array<PresenterColour, 256>& palette) {
  lastFrame_ = std::chrono::steady_clock::now();
  PumpEvents();
  if (!texture_ || width != width_ || height != height_ ||
      pixels.size() < static_cast<std::size_t>(width) * height) {
    return;
  }
  std::array<std::uint32_t, 256> argb{};
  for (std::size_t i = 0; i < argb.size(); ++i) {
    argb[i] = 0xFF000000u | (std::uint32_t{palette[i].red} << 16) |
              (std::uint32_t{palette[i].green} << 8) | palette[i].blue;
  }
  void* target = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &target, &pitch) != 0) return;
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(target) +
                                                 static_cast<std::size_t>(y) * pitch);
    const std::uint8_t* source = pixels.data() + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width; ++x) row[x] = argb[source[x]];
  }
  SDL_UnlockTexture(texture_);
  Redraw();
}

void SdlWindowPresenter::Redraw() {
  if (!renderer_ || !texture_) return;
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

bool SdlWindowPresenter::Showing() const {
  return window_ != nullptr;
}

int SdlWindowPresenter::PollKey() {
  PumpEvents();
  if (keys_.empty()) return kKeyNone;
  const int key = keys_.front();
  keys_.pop_front();
  return key;
}

void SdlWindowPresenter::WaitFrame() {
  const auto due = lastFrame_ + kFrameInterval;
  if (std::chrono::steady_clock::now() < due) std::this_thread::sleep_until(due);
  // Consecutive waits without a frame between them are paced too.
  lastFrame_ = std::chrono::steady_clock::now();
  PumpEvents();
}

void SdlWindowPresenter::PumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) Handle(event);
}

void SdlWindowPresenter::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_TEXTINPUT:
      // Printable ASCII only: other characters have no code on this keyboard.
      for (const char* c = event.text.text; *c; ++c) {
        const auto u = static_cast<unsigned char>(*c);
        if (u >= 32 && u < 127) Push(u);
      }
      break;
    case SDL_KEYDOWN: {
      const int code = KeyDownCode(event.key.keysym);
      if (code != kKeyNone) Push(code);
      break;
    }
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) Push(27);  // the close button acts as Esc
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED) Redraw();
      break;
    default:
      break;
  }
}

void SdlWindowPresenter::Push(int key) {
  if (keys_.size() < kMaxQueuedKeys) keys_.push_back(key);
}
