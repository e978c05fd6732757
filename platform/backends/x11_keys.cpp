#include "platform/backends/x11_keys.h"

#include <X11/X.h>
#include <X11/keysym.h>

#include "platform/key_codes.h"

namespace {

struct NamedKey {
  unsigned long keysym;
  int code;
};

// Extended keys are kKeyExtended + their second code. The keypad's arrows and the like have no
// code: with Num Lock off they are other keys than the arrows, as in the SDL window.
constexpr NamedKey kKeyCodes[] = {
    {XK_Return, kKeyEnter},
    {XK_KP_Enter, kKeyEnter},
    {XK_Escape, kKeyEsc},
    {XK_BackSpace, kKeyBackspace},
    {XK_Up, kKeyExtended + kKeyUp},
    {XK_Down, kKeyExtended + kKeyDown},
    {XK_Left, kKeyExtended + kKeyLeft},
    {XK_Right, kKeyExtended + kKeyRight},
    {XK_Home, kKeyExtended + kKeyHome},
    {XK_End, kKeyExtended + kKeyEnd},
    {XK_Prior, kKeyExtended + kKeyPageUp},
    {XK_Next, kKeyExtended + kKeyPageDown},
    {XK_Insert, kKeyExtended + kKeyInsert},
    {XK_Delete, kKeyExtended + kKeyDelete},
};
constexpr int kShiftTab = kKeyExtended + kKeyShiftTab;

}  // namespace

int X11KeyCode(unsigned long keysym, unsigned int modifiers) {
  if (keysym == XK_Tab) return (modifiers & ShiftMask) ? kShiftTab : kKeyTab;
  // Ctrl+letter types a control character, which is no text: Ctrl-A is 1, Ctrl-C is 3.
  if ((modifiers & ControlMask) && !(modifiers & Mod1Mask) && keysym >= XK_a && keysym <= XK_z) {
    return kKeyCtrlA + static_cast<int>(keysym - XK_a);
  }
  if (keysym >= XK_F1 && keysym <= XK_F10) {
    return kKeyExtended + kKeyF1 + static_cast<int>(keysym - XK_F1);
  }
  for (const NamedKey& k : kKeyCodes) {
    if (k.keysym == keysym) return k.code;
  }
  return kKeyNone;
}

bool X11FullScreenKey(unsigned long keysym, unsigned int modifiers) {
  const bool enter = keysym == XK_Return || keysym == XK_KP_Enter;
  return keysym == XK_F11 || (enter && (modifiers & Mod1Mask));
}
