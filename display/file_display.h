#pragma once
#include <string_view>

#include "bitmap/bmp.h"
#include "bitmap/row_source.h"
#include "display/dialog_answers.h"

// Shows the picture file on the screen (DiskVid: as a sketch in digits). Its headers, which it
// gives back, become the current picture's (InputHeaders) as they are read.
BmpHeaders ShowBmpFile(std::string_view name, const VideoModeAnswer& videoMode = {});
// The same for a picture in memory, as its BMP file would be shown.
void ShowPicture(const MemoryPicture& picture, const VideoModeAnswer& videoMode = {});
