#pragma once
// What a key other than the palette keys does: the picture's file takes the chosen colours, or
// the picture only closes.
enum class PaletteEnd { SavesFile, Closes };
void PaletteControls(PaletteEnd end = PaletteEnd::SavesFile);
void DrawFocusDots();
void ShowColorMapGrid();
void Beep();
