// The entry of the desktop module: what the program finds in it once it has loaded it.
#include "platform/backends/desktop_module.h"
#include "platform/backends/sdl_window_presenter.h"
#include "platform/backends/tone.h"

namespace {

PictureWindow* OpenWindow() {
  return SdlWindowPresenter::Create().release();
}

constexpr DesktopModule kModule = {OpenWindow, PlaySdlTone};

}  // namespace

// Found by its name, kDesktopModuleEntry.
extern "C" __attribute__((visibility("default"))) const DesktopModule* VorlaxDesktopModule1() {
  return &kModule;
}
