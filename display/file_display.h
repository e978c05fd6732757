#pragma once
#include <string_view>

#include "bitmap/bmp.h"

// Shows the picture file on the screen (DiskVid: as a sketch in digits); gives its headers.
BmpHeaders ShowBmpFile(std::string_view name);
