#pragma once
// The program's records in one place: every one of them as a fresh program finds it, so that
// runs in one process (the program's start, tests, fuzz targets) never meet.

// Settings, headers, palettes, the row buffer and run-length state, the engine's rows and depth
// table, the text console (its backend stays), the graphics device (its presenter and the
// picture hooks stay) with its clock, the driver files read from the folder, and the random
// generator's state. What a host chooses before a run stays: the fixed seed and the row threads.
void ResetProgramRecords();
