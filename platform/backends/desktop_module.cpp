#include "platform/backends/desktop_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/backends/tone.h"

namespace {

namespace fs = std::filesystem;

bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

bool Exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

// Beside the program in the build tree; in its lib folder once installed. name: the module's
// file name; nullptr for one this build has not.
std::vector<fs::path> ModuleFiles([[maybe_unused]] const char* name) {
  std::vector<fs::path> files;
#if VORLAX_WINDOW
  if (name == nullptr) return files;
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return files;
  const fs::path folder = program.parent_path();
  for (const fs::path& file : {folder / name, folder / VORLAX_MODULE_FROM_PROGRAM / name}) {
    if (fs::is_regular_file(file, error)) files.push_back(file);
  }
#endif
  return files;
}

#if VORLAX_WINDOW
constexpr const char* kSdlModule = VORLAX_SDL_MODULE_FILE;
#ifdef VORLAX_X11_MODULE_FILE
constexpr const char* kX11Module = VORLAX_X11_MODULE_FILE;
#else
constexpr const char* kX11Module = nullptr;
#endif
#else
constexpr const char* kSdlModule = nullptr;
constexpr const char* kX11Module = nullptr;
#endif

// Loaded once, on first need, and kept to the end: SDL's threads and handlers stay with it.
const DesktopModule* LoadModule(const char* name) {
  for (const fs::path& file : ModuleFiles(name)) {
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) continue;  // a module that cannot load is as good as none
    using Entry = const DesktopModule* (*)();
    if (const auto entry = reinterpret_cast<Entry>(dlsym(handle, kDesktopModuleEntry))) {
      return entry();
    }
    dlclose(handle);
  }
  return nullptr;
}

// The window and the tone through SDL.
const DesktopModule* SdlModule() {
  static const DesktopModule* const module = LoadModule(kSdlModule);
  return module;
}

// The window on an X11 display through Xlib, which comes up far sooner than SDL's.
const DesktopModule* X11Module() {
  static const DesktopModule* const module = LoadModule(kX11Module);
  return module;
}

// In an X11 session, where the user names none of SDL's drivers, the window is Xlib's; SDL's
// where Xlib cannot show it. A Wayland session (which may offer an X11 display too) keeps SDL,
// which draws there natively.
bool X11WindowFirst() {
  return Named("DISPLAY") && !Named("WAYLAND_DISPLAY") && !Named("SDL_VIDEODRIVER");
}

PictureWindow* OpenWindow() {
  if (X11WindowFirst()) {
    const DesktopModule* x11 = X11Module();
    if (PictureWindow* window = x11 && x11->openWindow ? x11->openWindow() : nullptr) {
      return window;
    }
  }
  const DesktopModule* sdl = SdlModule();
  return sdl && sdl->openWindow ? sdl->openWindow() : nullptr;
}

// The user's runtime folder, where sound servers and the desktop's bus keep their sockets.
fs::path RuntimeFolder(const fs::path& root) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime && *runtime ? fs::path(runtime) : root / "run" / "user" / std::to_string(getuid());
}

}  // namespace

bool DesktopWindowMayOpen() {
  // With no desktop named anywhere SDL finds none either, and its attempts print warnings over
  // the terminal; a driver the user names is always tried.
  if (!Named("SDL_VIDEODRIVER") && !Named("DISPLAY") && !Named("WAYLAND_DISPLAY")) return false;
  return !ModuleFiles(kSdlModule).empty() || (X11WindowFirst() && !ModuleFiles(kX11Module).empty());
}

std::unique_ptr<WindowThread> OpenDesktopWindow(PictureWindow* fallback) {
  if (!DesktopWindowMayOpen()) return nullptr;
  // SDL asks for the desktop's message bus as it starts. Where there is none, the bus library
  // forks the whole program to launch one for the display: every page the program has written
  // then faults again at its next write, in the middle of the first hide, and a bus daemon may
  // be left behind. Without a bus SDL does without what it would ask of it (the screen saver is
  // also kept off through X11; input methods live on that bus). Set before the window's thread
  // starts: no thread running now reads the environment.
  if (!SessionBusMayExist()) setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  // Loading the window's libraries and reaching the display may take longer than a small hide:
  // both happen on the window's thread, once the program first waits (at its first menu, as a
  // rule) or has a frame to show: beside keys typed ahead, the mapping of the libraries would
  // hold up the program's own first steps.
  return std::make_unique<WindowThread>([] { return std::unique_ptr<PictureWindow>(OpenWindow()); },
                                        fallback, true, true);
}

bool SessionBusMayExist(const fs::path& root) {
  return Named("DBUS_SESSION_BUS_ADDRESS") || Exists(RuntimeFolder(root) / "bus");
}

bool SoundCardMayExist(const fs::path& root) {
  if (const char* driver = std::getenv("SDL_AUDIODRIVER"); driver && *driver) {
    const std::string_view name = driver;
    return name != "dummy" && name != "disk";
  }
  if (Named("PULSE_SERVER")) return true;
  const fs::path runtimeFolder = RuntimeFolder(root);
  for (const fs::path& socket : {runtimeFolder / "pulse" / "native", runtimeFolder / "pipewire-0",
                                 root / "run" / "pulse" / "native"}) {
    if (Exists(socket)) return true;
  }
  // ALSA's playback devices are pcmC<card>D<device>p; OSS has one device.
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(root / "dev" / "snd", error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("pcmC") && name.ends_with('p')) return true;
  }
  return Exists(root / "dev" / "dsp");
}

bool PlayTone(int hz, int ms) {
  if (!SoundCardMayExist()) return false;
  const auto play = [hz, ms] {
    const DesktopModule* module = SdlModule();
    return module && module->playTone && module->playTone(hz, ms);
  };
  // SDL is set up from one thread at a time: where a window's thread runs, the tone is played
  // there.
  if (WindowThread* window = WindowThread::TaskHost()) {
    if (const std::optional<bool> played = window->RunTask(play)) return *played;
  }
  return play();
}
