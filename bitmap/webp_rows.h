#pragma once
// WebP pictures through libwebp: the file is read and decoded whole (the format has no row by
// row decoding of its lossless form), up to limits of size, then served as RGB or RGBA rows.
#include <memory>
#include <string_view>

#include "bitmap/picture_rows.h"

std::unique_ptr<PictureRows> OpenWebpRows(std::string_view name, int maxWidth);
