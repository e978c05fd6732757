#pragma once
#include "display/palette.h"

// What a key other than the palette keys does: the picture's file takes the chosen colours, or
// the picture only closes.
enum class PaletteEnd { SavesFile, Closes };
// The palette keys, colouring `picture`, until a key other than theirs.
void PaletteControls(const ColouredPicture& picture, PaletteEnd end = PaletteEnd::SavesFile);
void DrawFocusDots();
void ShowColorMapGrid();
void Beep();
