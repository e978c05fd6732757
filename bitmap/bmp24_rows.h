#pragma once
// Uncompressed BMPs of 24 or 32 bits a pixel as RGB rows from the top: a bottom-up file (a
// positive height) is read by seeking to each row, a top-down one (a negative height) in order.
// A 32-bit pixel's fourth byte is unused, as the format says for uncompressed files.
#include <memory>
#include <string_view>

#include "bitmap/picture_rows.h"

std::unique_ptr<PictureRows> OpenBmp24Rows(std::string_view name, int maxWidth);
