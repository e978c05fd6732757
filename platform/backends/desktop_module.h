#pragma once
// The desktop's services, a window for the picture and a tone, come from modules of their own that
// are loaded the first time a run needs one of them: vorlax-x11.so (the window on an X11 display,
// built on Xlib) and vorlax-sdl.so (the window elsewhere and the tone, built on SDL2). Their
// libraries then cost nothing in a run that shows no window and plays no tone. Where the modules
// are missing (a build without SDL, modules that were not installed), there is no window and no
// tone, as where no display and no sound card exist.
#include <filesystem>
#include <memory>

#include "platform/backends/window_input.h"
#include "platform/backends/window_thread.h"

// A window on the desktop where one is named and the module is there, or nothing. The window
// comes up on a thread of its own while the program goes on (see window_thread.h); where it
// cannot come up after all, the picture goes to fallback.
std::unique_ptr<WindowThread> OpenDesktopWindow(PictureWindow* fallback);
// Whether OpenDesktopWindow will try: a desktop is named and the module is there.
bool DesktopWindowMayOpen();

// Whether a sound card may be reachable: the audio driver the user names (but the two that play
// to nothing or to a file), a sound server's socket, a playback device. Looking for a card
// that is not there costs the audio libraries a tenth of a second; these few checks cost
// nothing. root: where the file system starts (tests give a folder of their own).
bool SoundCardMayExist(const std::filesystem::path& root = "/");

// Whether the desktop's message bus (D-Bus) may be reachable: its address is named, or its socket
// is in the user's runtime folder, where the bus library looks next. root as above.
bool SessionBusMayExist(const std::filesystem::path& root = "/");

// What a module hands over: nullptr for a service it does not have. The entry's name carries the
// version of this layout, so that a module of another version is never taken.
struct DesktopModule {
  PictureWindow* (*openWindow)();  // nullptr where no display can be reached
  bool (*playTone)(int hz, int ms);
};
inline constexpr char kDesktopModuleEntry[] = "VorlaxDesktopModule1";
