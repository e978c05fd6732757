#pragma once
// The program's records in one place: every one of them as a fresh program finds it, so that
// runs in one process (the program's start, tests, fuzz targets) never meet.

// Settings, headers, palettes, the row buffer and run-length state, the engine's rows and depth
// table, the text console (its backend stays) and the graphics device (its presenter stays), and
// the random generator's state.
void ResetProgramRecords();
