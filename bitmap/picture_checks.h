#pragma once
// Refusals (back to the main menu) of picture files whose rows the program would place wrongly.
#include <string_view>

#include "bitmap/bmp.h"
#include "platform/files.h"

// Called with the file right behind its file header. The palette and rows of an info header
// below 40 bytes (the OS/2 form, or no BMP at all) cannot be found the Windows way, and a wider
// header must fit the file. A file too short to say goes on to the read, which fails as before.
void RequireWindowsInfoHeader(BinaryFile& file, std::string_view name);

// A negative height stores the rows top row first; the program reads them bottom row first.
void RequireBottomUp(const BITMAPINFOHEADER& info, std::string_view name);
