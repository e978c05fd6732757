// The console's codes of the keys typed in a desktop window that give no text, whichever
// library's window they were typed in.
#include "platform/backends/desktop_keys.h"

#include <gtest/gtest.h>

#include "platform/key_codes.h"

namespace {

using Name = DesktopKeyName;

// For a letter, `number` counts from 0 at A, so 2 is C and 25 is Z; for a function key it is the
// number on the key, so 11 is F11. Other keys leave it at 0.
constexpr DesktopKey Key(Name name, int number = 0) {
  return DesktopKey{.name = name, .number = number};
}
// Takes the key by value and returns the changed copy, so the modifier helpers nest:
// Shift(Ctrl(Key(Name::kLetter, 25))) is Ctrl+Shift+Z.
constexpr DesktopKey Shift(DesktopKey key) {
  key.shift = true;
  return key;
}
constexpr DesktopKey Ctrl(DesktopKey key) {
  key.control = true;
  return key;
}
constexpr DesktopKey Alt(DesktopKey key) {
  key.alt = true;
  return key;
}

// With Ctrl a letter gives its number plus one, so 0 gives 1 and 25 gives 26, with Shift or
// without. The function keys' codes run on from F1, which puts F10 at kKeyF1 + 9.
TEST(DesktopKeys, KeysWithoutTextHaveTheirDosCodes) {
  const struct {
    DesktopKey key;
    int code;
  } cases[] = {
      {Key(Name::kEnter), kKeyEnter},
      {Shift(Key(Name::kEnter)), kKeyEnter},
      {Key(Name::kEscape), kKeyEsc},
      {Key(Name::kBackspace), kKeyBackspace},
      {Key(Name::kTab), kKeyTab},
      {Shift(Key(Name::kTab)), kKeyExtended + kKeyShiftTab},
      {Ctrl(Key(Name::kTab)), kKeyTab},
      {Ctrl(Key(Name::kLetter, 0)), 1},
      {Ctrl(Key(Name::kLetter, 2)), kKeyCtrlC},
      {Shift(Ctrl(Key(Name::kLetter, 25))), 26},
      {Alt(Ctrl(Key(Name::kLetter, 2))), kKeyNone},  // Ctrl+Alt is no control character
      {Key(Name::kLetter, 0), kKeyNone},             // text: the letter comes as typed
      {Alt(Key(Name::kLetter, 0)), kKeyNone},
      {Ctrl(Key(Name::kOther)), kKeyNone},  // Ctrl+digit and the like
      {Key(Name::kFunction, 1), kKeyExtended + kKeyF1},
      {Key(Name::kFunction, 10), kKeyExtended + kKeyF1 + 9},
      {Key(Name::kFunction, 11), kKeyNone},  // the window's own
      {Key(Name::kFunction, 12), kKeyNone},
      {Key(Name::kUp), kKeyExtended + kKeyUp},
      {Key(Name::kDown), kKeyExtended + kKeyDown},
      {Key(Name::kLeft), kKeyExtended + kKeyLeft},
      {Shift(Key(Name::kRight)), kKeyExtended + kKeyRight},
      {Key(Name::kHome), kKeyExtended + kKeyHome},
      {Key(Name::kEnd), kKeyExtended + kKeyEnd},
      {Key(Name::kPageUp), kKeyExtended + kKeyPageUp},
      {Key(Name::kPageDown), kKeyExtended + kKeyPageDown},
      {Key(Name::kInsert), kKeyExtended + kKeyInsert},
      {Key(Name::kDelete), kKeyExtended + kKeyDelete},
      {Key(Name::kOther), kKeyNone},
  };
  for (const auto& c : cases) {
    const DesktopKey& k = c.key;
    // An EXPECT, so one wrong row does not hide the rows after it; they share this line, and the
    // key's fields in the message tell which row failed.
    EXPECT_EQ(DesktopKeyCode(k), c.code)
        << "name " << static_cast<int>(k.name) << " number " << k.number << " shift " << k.shift
        << " control " << k.control << " alt " << k.alt;
  }
}

// F11 counts with Shift too, while Enter needs Alt: plain Enter and Ctrl+Enter must stay keys for
// the program.
TEST(DesktopKeys, F11AndAltEnterAreTheWindowsOwn) {
  EXPECT_TRUE(DesktopFullScreenKey(Key(Name::kFunction, 11)));
  EXPECT_TRUE(DesktopFullScreenKey(Shift(Key(Name::kFunction, 11))));
  EXPECT_TRUE(DesktopFullScreenKey(Alt(Key(Name::kEnter))));
  EXPECT_FALSE(DesktopFullScreenKey(Key(Name::kEnter)));
  EXPECT_FALSE(DesktopFullScreenKey(Ctrl(Key(Name::kEnter))));
  // Alt alone must not be enough: neither F10 nor an unnamed key becomes the full-screen key
  // through it.
  EXPECT_FALSE(DesktopFullScreenKey(Alt(Key(Name::kFunction, 10))));
  EXPECT_FALSE(DesktopFullScreenKey(Alt(Key(Name::kOther))));
}

}  // namespace
