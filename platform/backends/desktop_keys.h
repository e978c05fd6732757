#pragma once
// The keys typed in a desktop window that give no text, and the console's codes for them: the
// same for every window, whatever library draws it. Each window tells its own name of a key
// (SDL's keycode, X11's keysym) as a DesktopKey; the codes, and which keys are the window's own,
// follow from that here.

enum class DesktopKeyName : unsigned char {
  kOther,     // a key that types text, or that has no code here
  kLetter,    // a..z, as the keyboard's layout names the key
  kFunction,  // F1, F2, ...
  kTab,
  kEnter,  // either Enter, the main one or the keypad's
  kEscape,
  kBackspace,
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kInsert,
  kDelete,
};

struct DesktopKey {
  DesktopKeyName name = DesktopKeyName::kOther;
  int number = 0;  // of a letter (a is 0) or a function key (F1 is 1)
  bool shift = false, control = false, alt = false;
};

// The console's code, or kKeyNone for a key that types text (the text comes on its own) or that
// has no code on this keyboard.
int DesktopKeyCode(const DesktopKey& key);
// F11 and Alt+Enter: the window's own key, full screen and back.
bool DesktopFullScreenKey(const DesktopKey& key);
