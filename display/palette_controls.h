#pragma once
#include "display/dialog_answers.h"
#include "display/palette.h"

// What a key other than the palette keys does: the picture's file takes the chosen colours, or
// the picture only closes.
enum class PaletteEnd { SavesFile, Closes };
// The palette keys, colouring `picture`, until a key other than theirs.
void PaletteControls(const ColouredPicture& picture, PaletteEnd end = PaletteEnd::SavesFile);
// The colours of `picture`: those `chosen` gives, or, where none are given, the palette keys.
void ColourPicture(const ColouredPicture& picture, const ChosenColours& chosen,
                   PaletteEnd end = PaletteEnd::SavesFile);
void DrawFocusDots();
// The colour map as a grid of its colours, until a key (none where the caller does not pause).
void ShowColorMapGrid(bool pauses = true);
void Beep();
