#pragma once
// The font of the text screen where a backend draws it in pixels: the device's 8 x 8 glyphs
// with each row doubled, as a text mode's 8 x 16 cells are tall.
#include "platform/text_screen.h"

const TextFont& TextModeFont();
