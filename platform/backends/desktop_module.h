#pragma once
// The desktop's services, a window for the picture and a tone, come from a module of their own
// (vorlax-sdl.so, built on SDL2) that is loaded the first time a run needs one of them: SDL and
// the X11, Wayland and sound libraries it brings then cost nothing in a run that shows no window
// and plays no tone. Where the module is missing (a build without SDL, a module that was not
// installed), there is no window and no tone, as where no display and no sound card exist.
#include <filesystem>
#include <memory>

#include "platform/backends/window_input.h"
#include "platform/presenter.h"

// A window that shows the picture and takes the keys typed in it.
class DesktopWindow : public Presenter, public WindowInput {};

// A window on the desktop, or nothing where none can be reached.
std::unique_ptr<DesktopWindow> OpenDesktopWindow();

// Whether a sound card may be reachable: the audio driver the user names (but the two that play
// to nothing or to a file), a sound server's socket, a playback device. Looking for a card
// that is not there costs the audio libraries a tenth of a second; these few checks cost
// nothing. root: where the file system starts (tests give a folder of their own).
bool SoundCardMayExist(const std::filesystem::path& root = "/");

// What the module hands over. The entry's name carries the version of this layout, so that a
// module of another version is never taken.
struct DesktopModule {
  DesktopWindow* (*openWindow)();  // nullptr where no display can be reached
  bool (*playTone)(int hz, int ms);
};
inline constexpr char kDesktopModuleEntry[] = "VorlaxDesktopModule1";
