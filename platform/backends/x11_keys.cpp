/*
 * Turns an X11 keysym and its modifier mask into a DesktopKey, from which the shared desktop key
 * functions work out the result. Both entry points build it through KeyOf, so the code and the
 * full-screen test judge the same key.
 */
#include "platform/backends/x11_keys.h"

#include <X11/X.h>
#include <X11/keysym.h>

#include <utility>

#include "platform/backends/desktop_keys.h"

namespace {

// The keypad's arrows and the like are not named: with Num Lock off they are other keys than
// the arrows, as in the SDL window.
constexpr std::pair<unsigned long, DesktopKeyName> kNames[] = {
    {XK_Tab, DesktopKeyName::kTab},
    {XK_Return, DesktopKeyName::kEnter},
    {XK_KP_Enter, DesktopKeyName::kEnter},
    {XK_Escape, DesktopKeyName::kEscape},
    {XK_BackSpace, DesktopKeyName::kBackspace},
    {XK_Up, DesktopKeyName::kUp},
    {XK_Down, DesktopKeyName::kDown},
    {XK_Left, DesktopKeyName::kLeft},
    {XK_Right, DesktopKeyName::kRight},
    {XK_Home, DesktopKeyName::kHome},
    {XK_End, DesktopKeyName::kEnd},
    {XK_Prior, DesktopKeyName::kPageUp},
    {XK_Next, DesktopKeyName::kPageDown},
    {XK_Insert, DesktopKeyName::kInsert},
    {XK_Delete, DesktopKeyName::kDelete},
};

DesktopKey KeyOf(unsigned long keysym, unsigned int modifiers) {
  DesktopKey key{.shift = (modifiers & ShiftMask) != 0,
                 .control = (modifiers & ControlMask) != 0,
                 .alt = (modifiers & Mod1Mask) != 0};
  // Lower case is enough: at the first level Shift+C still comes as XK_c, giving number 2 with
  // shift set.
  if (keysym >= XK_a && keysym <= XK_z) {
    key.name = DesktopKeyName::kLetter;
    key.number = static_cast<int>(keysym - XK_a);
  } else if (keysym >= XK_F1 && keysym <= XK_F35) {
    key.name = DesktopKeyName::kFunction;
    // Counted from 1, unlike the letters: XK_F11 gives 1 + 10 = 11.
    key.number = 1 + static_cast<int>(keysym - XK_F1);
  } else {
    // A keysym not listed keeps the default name, with its modifiers still set.
    for (const auto& [named, name] : kNames) {
      if (named == keysym) {
        key.name = name;
        break;
      }
    }
  }
  return key;
}

}  // namespace

int X11KeyCode(unsigned long keysym, unsigned int modifiers) {
  return DesktopKeyCode(KeyOf(keysym, modifiers));
}

// TakeEvents asks this before X11KeyCode, so a full-screen key pushes no code.
bool X11FullScreenKey(unsigned long keysym, unsigned int modifiers) {
  return DesktopFullScreenKey(KeyOf(keysym, modifiers));
}
