/*
 * Turns a key press, already named by the window's library, into the console's code, and picks out
 * the presses the window keeps for itself. Tab, letters and function keys depend on Shift, Ctrl or
 * a number and are worked out in a switch; other named keys are looked up in a table. Neither
 * function consults the other, so a caller must ask about full screen first: Alt+Enter still gets
 * Enter's code here.
 */
#include "platform/backends/desktop_keys.h"

#include <utility>

#include "platform/key_codes.h"

namespace {

constexpr int kLetters = 26;
constexpr int kFunctionKeysWithCodes = 10;  // F11 is the window's own, F12 has no code here

// Extended keys are kKeyExtended + their second code.
constexpr std::pair<DesktopKeyName, int> kCodes[] = {
    {DesktopKeyName::kEnter, kKeyEnter},
    {DesktopKeyName::kEscape, kKeyEsc},
    {DesktopKeyName::kBackspace, kKeyBackspace},
    {DesktopKeyName::kUp, kKeyExtended + kKeyUp},
    {DesktopKeyName::kDown, kKeyExtended + kKeyDown},
    {DesktopKeyName::kLeft, kKeyExtended + kKeyLeft},
    {DesktopKeyName::kRight, kKeyExtended + kKeyRight},
    {DesktopKeyName::kHome, kKeyExtended + kKeyHome},
    {DesktopKeyName::kEnd, kKeyExtended + kKeyEnd},
    {DesktopKeyName::kPageUp, kKeyExtended + kKeyPageUp},
    {DesktopKeyName::kPageDown, kKeyExtended + kKeyPageDown},
    {DesktopKeyName::kInsert, kKeyExtended + kKeyInsert},
    {DesktopKeyName::kDelete, kKeyExtended + kKeyDelete},
};

}  // namespace

int DesktopKeyCode(const DesktopKey& key) {
  switch (key.name) {
    case DesktopKeyName::kTab:
      return key.shift ? kKeyExtended + kKeyShiftTab : kKeyTab;
    case DesktopKeyName::kLetter:
      // Ctrl+letter types a control character, which is no text: Ctrl-A is 1, Ctrl-C is 3.
      if (key.control && !key.alt && key.number >= 0 && key.number < kLetters) {
        return kKeyCtrlA + key.number;
      }
      return kKeyNone;
    case DesktopKeyName::kFunction:
      if (key.number >= 1 && key.number <= kFunctionKeysWithCodes) {
        // Needs the codes of F1 to F10 to be consecutive: F10 gives kKeyF1 + 9.
        return kKeyExtended + kKeyF1 + (key.number - 1);
      }
      return kKeyNone;
    default:
      break;
  }
  // kOther has no entry, so it falls through to kKeyNone.
  for (const auto& [name, code] : kCodes) {
    if (name == key.name) return code;
  }
  return kKeyNone;
}

bool DesktopFullScreenKey(const DesktopKey& key) {
  const bool f11 = key.name == DesktopKeyName::kFunction && key.number == 11;
  return f11 || (key.name == DesktopKeyName::kEnter && key.alt);
}
