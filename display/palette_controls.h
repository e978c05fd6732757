#pragma once
void PaletteControls();
void DrawFocusDots();
void ShowColorMapGrid();
void Beep();
