// The console's codes of the keys typed in the X11 window that give no text.
#ifdef VORLAX_X11_MODULE_FILE
#include "platform/backends/x11_keys.h"

#include <gtest/gtest.h>

#include "platform/console_backend.h"
// After the program's own headers: X11's defines names such as None.
#include <X11/X.h>
#include <X11/keysym.h>

namespace {

TEST(X11Keys, KeysWithoutTextHaveTheirDosCodes) {
  const struct {
    unsigned long keysym;
    unsigned int modifiers;
    int code;
  } cases[] = {
      {XK_Return, 0, 13},
      {XK_KP_Enter, 0, 13},
      {XK_Escape, 0, 27},
      {XK_BackSpace, 0, 8},
      {XK_Tab, 0, 9},
      {XK_Tab, ShiftMask, kKeyExtended + 15},  // Shift+Tab: the key's first level is Tab
      {XK_a, ControlMask, 1},
      {XK_c, ControlMask, 3},
      {XK_z, ControlMask | ShiftMask, 26},
      {XK_c, ControlMask | Mod1Mask, kKeyNone},  // Ctrl+Alt is no control character
      {XK_a, 0, kKeyNone},                       // text: the letter comes as typed
      {XK_a, Mod1Mask, kKeyNone},
      {XK_1, ControlMask, kKeyNone},
      {XK_F1, 0, kKeyExtended + kKeyF1},
      {XK_F10, 0, kKeyExtended + kKeyF1 + 9},
      {XK_F11, 0, kKeyNone},  // the window's own
      {XK_F12, 0, kKeyNone},
      {XK_Up, 0, kKeyExtended + kKeyUp},
      {XK_Down, 0, kKeyExtended + kKeyDown},
      {XK_Left, 0, kKeyExtended + kKeyLeft},
      {XK_Right, ShiftMask, kKeyExtended + kKeyRight},
      {XK_Home, 0, kKeyExtended + kKeyHome},
      {XK_End, 0, kKeyExtended + kKeyEnd},
      {XK_Prior, 0, kKeyExtended + kKeyPageUp},
      {XK_Next, 0, kKeyExtended + kKeyPageDown},
      {XK_Insert, 0, kKeyExtended + kKeyInsert},
      {XK_Delete, 0, kKeyExtended + kKeyDelete},
      {XK_KP_Up, 0, kKeyNone},  // the keypad with Num Lock off, as in the SDL window
      {XK_Shift_L, 0, kKeyNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(X11KeyCode(c.keysym, c.modifiers), c.code)
        << "keysym 0x" << std::hex << c.keysym << " modifiers 0x" << c.modifiers;
  }
}

TEST(X11Keys, F11AndAltEnterAreTheWindowsOwn) {
  EXPECT_TRUE(X11FullScreenKey(XK_F11, 0));
  EXPECT_TRUE(X11FullScreenKey(XK_F11, ShiftMask));
  EXPECT_TRUE(X11FullScreenKey(XK_Return, Mod1Mask));
  EXPECT_TRUE(X11FullScreenKey(XK_KP_Enter, Mod1Mask));
  EXPECT_FALSE(X11FullScreenKey(XK_Return, 0));
  EXPECT_FALSE(X11FullScreenKey(XK_Return, ControlMask));
  EXPECT_FALSE(X11FullScreenKey(XK_F10, Mod1Mask));
}

}  // namespace
#endif
