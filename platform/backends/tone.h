#pragma once
// A real tone through the sound card, where there is one.
// Plays hz for ms milliseconds and returns true, or returns false at once when no audio device can
// be opened (the caller then falls back to the terminal bell or to silence).
bool PlayTone(int hz, int ms);

// The same through SDL's audio, in the desktop module; PlayTone reaches it where a card may be.
bool PlaySdlTone(int hz, int ms);
