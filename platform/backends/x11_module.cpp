// The entry of the X11 window's module: what the program finds in it once it has loaded it.
#include "platform/backends/desktop_module.h"
#include "platform/backends/x11_window_presenter.h"

namespace {

PictureWindow* OpenWindow() {
  return X11WindowPresenter::Create().release();
}

// The tone is SDL's, in the other module.
constexpr DesktopModule kModule = {OpenWindow, nullptr};

}  // namespace

// Found by its name, kDesktopModuleEntry.
extern "C" __attribute__((visibility("default"))) const DesktopModule* VorlaxDesktopModule1() {
  return &kModule;
}
