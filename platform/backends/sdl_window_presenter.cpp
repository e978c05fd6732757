#include "platform/backends/sdl_window_presenter.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <utility>

#include "platform/backends/desktop_keys.h"
#include "platform/key_codes.h"
#include "platform/pixel_layout.h"

namespace {

// The window may use this much of the desktop, leaving room for its frame and the panels.
constexpr int kDesktopPercent = 90;

// Keys that give no text, as the console knows them; the keypad's arrows and the like are not
// named: with Num Lock off they are other keys than the arrows.
constexpr std::pair<SDL_Keycode, DesktopKeyName> kNames[] = {
    {SDLK_TAB, DesktopKeyName::kTab},
    {SDLK_RETURN, DesktopKeyName::kEnter},
    {SDLK_KP_ENTER, DesktopKeyName::kEnter},
    {SDLK_ESCAPE, DesktopKeyName::kEscape},
    {SDLK_BACKSPACE, DesktopKeyName::kBackspace},
    {SDLK_UP, DesktopKeyName::kUp},
    {SDLK_DOWN, DesktopKeyName::kDown},
    {SDLK_LEFT, DesktopKeyName::kLeft},
    {SDLK_RIGHT, DesktopKeyName::kRight},
    {SDLK_HOME, DesktopKeyName::kHome},
    {SDLK_END, DesktopKeyName::kEnd},
    {SDLK_PAGEUP, DesktopKeyName::kPageUp},
    {SDLK_PAGEDOWN, DesktopKeyName::kPageDown},
    {SDLK_INSERT, DesktopKeyName::kInsert},
    {SDLK_DELETE, DesktopKeyName::kDelete},
};

DesktopKey KeyOf(const SDL_Keysym& keysym) {
  const SDL_Keycode sym = keysym.sym;
  DesktopKey key{.shift = (keysym.mod & KMOD_SHIFT) != 0,
                 .control = (keysym.mod & KMOD_CTRL) != 0,
                 .alt = (keysym.mod & KMOD_ALT) != 0};
  // Ctrl+letter gives no text event: the letter is read here.
  if (sym >= SDLK_a && sym <= SDLK_z) {
    key.name = DesktopKeyName::kLetter;
    key.number = sym - SDLK_a;
  } else if (sym >= SDLK_F1 && sym <= SDLK_F12) {
    key.name = DesktopKeyName::kFunction;
    key.number = 1 + (sym - SDLK_F1);
  } else {
    for (const auto& [named, name] : kNames) {
      if (named == sym) {
        key.name = name;
        break;
      }
    }
  }
  return key;
}

bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

// A device of a graphics card that GL can draw with.
bool GraphicsCardPresent() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return std::filesystem::exists("/dev/nvidiactl", error);
}

}  // namespace

std::unique_ptr<SdlWindowPresenter> SdlWindowPresenter::Create() {
  // The console owns Ctrl-C and the terminating signals.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // Only the kind of desktop that is named is looked for: where X11 cannot be reached, SDL's
  // look for Wayland would print its warnings over the terminal.
  if (!Named("SDL_VIDEODRIVER") && !Named("WAYLAND_DISPLAY")) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  } else if (!Named("SDL_VIDEODRIVER") && !Named("DISPLAY")) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    SDL_TLSCleanup();
    return nullptr;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string_view name = driver ? driver : "";
  if (name.empty() || name == "offscreen" || name == "dummy") {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_TLSCleanup();
    return nullptr;
  }
  // Without a graphics card SDL would show the window's surface through GL drawn by the
  // processor, whose start alone costs more than a whole hide; X11 shows the plain surface
  // itself. (Read when the first surface is made; a user's own setting of it wins.)
  if (name == "x11" && !GraphicsCardPresent()) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  return std::make_unique<SdlWindowPresenter>(Token{});
}

SdlWindowPresenter::~SdlWindowPresenter() {
  Close();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  // What SDL keeps for this thread (its error text) goes with it: the window's thread ends next.
  SDL_TLSCleanup();
}

void SdlWindowPresenter::Open(int width, int height) {
  if (window_ && width > 0 && height > 0) {
    // A screen of another size in the window already open. The window holds the screen that was
    // open and the new one, each at its best whole scale: going back and forth between the two
    // (the text screen and a picture) keeps its size.
    if (!fullScreen_) {
      FitWindow(std::max(width, FrameWidth()), std::max(height, FrameHeight()), false);
    }
    surface_ = nullptr;  // laid out afresh at the first frame
    StartFrames(width, height);
    return;
  }
  Close();
  if (width <= 0 || height <= 0) return;
  // The window is made hidden at the size the desktop's units allow, then sized again in real
  // pixels: a desktop that scales its windows (a high-density screen) would otherwise show the
  // picture tiny, or enlarged by smoothing. Where desktop units are pixels nothing changes.
  window_ = SDL_CreateWindow(Title().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                             height, SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) return;
  FitWindow(width, height, true);
  if (fullScreen_) SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_ShowWindow(window_);
  if (!SDL_GetWindowSurface(window_)) {
    Close();
    return;
  }
  StartFrames(width, height);
  SDL_RaiseWindow(window_);
  SDL_StartTextInput();
}

void SdlWindowPresenter::FitWindow(int width, int height, bool centre) {
  SDL_Rect desktop{0, 0, width, height};
  if (SDL_GetDisplayUsableBounds(0, &desktop) != 0) SDL_GetDisplayBounds(0, &desktop);
  const int roomX = desktop.w * kDesktopPercent / 100, roomY = desktop.h * kDesktopPercent / 100;
  int units = width, pixels = width, unused = 0;
  SDL_GetWindowSize(window_, &units, &unused);
  SDL_GetWindowSizeInPixels(window_, &pixels, &unused);
  const double density = units > 0 && pixels > units ? static_cast<double>(pixels) / units : 1.0;
  const int scale = WholeScale(width, height, static_cast<int>(roomX * density),
                               static_cast<int>(roomY * density));
  SDL_SetWindowSize(window_, static_cast<int>(std::ceil(width * scale / density)),
                    static_cast<int>(std::ceil(height * scale / density)));
  if (centre) SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void SdlWindowPresenter::Close() {
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  surface_ = nullptr;
  EndFrames();
  Pump();  // lets the window disappear now, not at the next key read
}

void SdlWindowPresenter::Draw(int first, int end, bool newColours) {
  if (newColours) surface_ = nullptr;  // every colour mapped again, every row drawn
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return;
  const bool whole =
      surface != surface_ || surface->w != surfaceWidth_ || surface->h != surfaceHeight_;
  const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
  if (whole) {
    // A new surface (the first frame, new colours, a new window size): the picture is laid out
    // on it again, centred and scaled by the largest whole factor that fits.
    surface_ = surface;
    surfaceWidth_ = surface->w;
    surfaceHeight_ = surface->h;
    layout_ = CentreInWholePixels(FrameWidth(), FrameHeight(), surface->w, surface->h);
    for (std::size_t i = 0; i < colours_.size(); ++i) {
      const PresenterColour& c = ShownPalette()[i];
      colours_[i] =
          surface->format->BytesPerPixel == 4
              ? SDL_MapRGB(surface->format, c.red, c.green, c.blue)
              : 0xFF000000u | (std::uint32_t{c.red} << 16) | (std::uint32_t{c.green} << 8) | c.blue;
    }
    SDL_FillRect(surface, nullptr, black);
    first = 0;
    end = FrameHeight();
  }
  // The part of the picture that falls on the surface.
  const auto [scale, left, top] = layout_;
  const int columns = std::min(FrameWidth(), (surface->w - left) / scale);
  end = std::min(end, (surface->h - top) / scale);
  if (columns <= 0 || end <= first) return;
  const int lineWidth = columns * scale;
  const int bytes = surface->format->BytesPerPixel;
  const auto lineBytes = static_cast<std::size_t>(lineWidth) * bytes;
  line_.resize(static_cast<std::size_t>(lineWidth));
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  // On a surface just filled black, rows of a single black colour are there already: a screen
  // just opened is all black, and converting it would be a whole frame's work for nothing.
  const auto blackRow = [&](const std::uint8_t* row) {
    // Every index equal to the next: one colour throughout.
    return bytes == 4 && colours_[row[0]] == black &&
           std::memcmp(row, row + 1, static_cast<std::size_t>(columns) - 1) == 0;
  };
  for (int y = first; y < end; ++y) {
    const std::uint8_t* source = ShownRow(y);
    if (whole && blackRow(source)) continue;
    auto* target = static_cast<std::uint8_t*>(surface->pixels) +
                   static_cast<std::size_t>(top + y * scale) * surface->pitch +
                   static_cast<std::size_t>(left) * bytes;
    // Straight onto the surface where its pixels are 32-bit, else through a row to convert.
    std::uint32_t* out = bytes == 4 ? reinterpret_cast<std::uint32_t*>(target) : line_.data();
    if (scale == 1) {
      for (int x = 0; x < columns; ++x) out[x] = colours_[source[x]];
    } else {
      for (int x = 0; x < columns; ++x) {
        const std::uint32_t colour = colours_[source[x]];
        for (int k = 0; k < scale; ++k) *out++ = colour;
      }
    }
    if (bytes != 4) {
      SDL_ConvertPixels(lineWidth, 1, SDL_PIXELFORMAT_ARGB8888, line_.data(), lineWidth * 4,
                        surface->format->format, target, surface->pitch);
    }
    for (int copy = 1; copy < scale; ++copy) {
      std::memcpy(target + static_cast<std::size_t>(copy) * surface->pitch, target, lineBytes);
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (whole) {
    SDL_UpdateWindowSurface(window_);
  } else {
    const SDL_Rect band{left, top + first * scale, lineWidth, (end - first) * scale};
    SDL_UpdateWindowSurfaceRects(window_, &band, 1);
  }
}

void SdlWindowPresenter::ShowTitle(const std::string& title) {
  if (window_) SDL_SetWindowTitle(window_, title.c_str());
}

void SdlWindowPresenter::ToggleFullScreen() {
  fullScreen_ = !fullScreen_;
  // The desktop's own size, so that no video mode changes; the picture is centred on it in
  // whole pixels once the new surface comes.
  SDL_SetWindowFullscreen(window_, fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  if (Drawn()) Draw(0, FrameHeight(), false);
}

bool SdlWindowPresenter::Showing() const {
  return window_ != nullptr;
}

void SdlWindowPresenter::TakeEvents() {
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
      const DesktopKey key = KeyOf(event.key.keysym);
      if (DesktopFullScreenKey(key)) {  // the window's own: full screen and back
        if (window_ && event.key.repeat == 0) ToggleFullScreen();
        break;
      }
      const int code = DesktopKeyCode(key);
      if (code != kKeyNone) Push(code);
      break;
    }
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) Push(kKeyEsc);  // the close button: Esc
      // Shown again, or of another size: drawn whole (a new surface is laid out afresh).
      if ((event.window.event == SDL_WINDOWEVENT_EXPOSED ||
           event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) &&
          window_ && Drawn()) {
        Draw(0, FrameHeight(), false);
      }
      break;
    default:
      break;
  }
}
