#pragma once
// The keys as the program reads them: DOS's codes. A key that types a character gives its code;
// an extended key (an arrow, a function key) gives 0 and then a second code of its own.

inline constexpr int kKeyNone = -1;   // no key (yet)
inline constexpr int kKeyBreak = -2;  // Ctrl-Break, a terminating signal, or the end of piped keys

// Keys that type no character but a control code.
inline constexpr int kKeyCtrlA = 1;  // Ctrl-A..Ctrl-Z are 1..26
inline constexpr int kKeyCtrlC = 3;
inline constexpr int kKeyBackspace = 8;
inline constexpr int kKeyTab = 9;
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyEsc = 27;

inline constexpr int kExtendedPrefix = 0;   // the first code of an extended key, as read
inline constexpr int kKeyExtended = 0x100;  // a backend gives an extended key as this + second code

// Second codes of the extended keys.
inline constexpr int kKeyCtrlAt = 3;  // Ctrl-@
inline constexpr int kKeyShiftTab = 15;
// Alt+Q, Alt+A and Alt+Z; the other letters follow in the order of their row of the keyboard.
inline constexpr int kKeyAltQ = 16, kKeyAltA = 30, kKeyAltZ = 44;
inline constexpr int kKeyF1 = 59;  // F1..F10 are 59..68
inline constexpr int kKeyHome = 71, kKeyUp = 72, kKeyPageUp = 73, kKeyLeft = 75, kKeyRight = 77;
inline constexpr int kKeyEnd = 79, kKeyDown = 80, kKeyPageDown = 81;
inline constexpr int kKeyInsert = 82, kKeyDelete = 83;
inline constexpr int kKeyAlt1 = 120, kKeyAlt0 = 129;  // Alt-1..Alt-9 are 120..128
inline constexpr int kKeyF11 = 133, kKeyF12 = 134;
