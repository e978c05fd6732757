#pragma once
// The console's codes of the keys typed in an X11 window that give no text.

// keysym: the key as the keyboard's layout names it at its first level (whatever Shift does);
// modifiers: the state of Shift, Control and Alt (X11's masks) as the key went down. kKeyNone
// for a key that types text, or that has no code on this keyboard.
int X11KeyCode(unsigned long keysym, unsigned int modifiers);
// F11 and Alt+Enter: the window's own key, full screen and back.
bool X11FullScreenKey(unsigned long keysym, unsigned int modifiers);
