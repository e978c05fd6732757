#pragma once
// JPEG pictures row by row through libjpeg(-turbo), grey or RGB at 8 bits. Its errors come back
// through a jump out of the library and are refused naming the file; warnings (a file cut short,
// damaged data) are refused as well, so that no made-up rows reach a picture.
#include <memory>
#include <span>
#include <string_view>

#include "bitmap/picture_rows.h"

std::unique_ptr<PictureRows> OpenJpegRows(std::string_view name, int maxWidth);
