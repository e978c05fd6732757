#pragma once
// The one reader of picture files' headers. It reads them, refuses (back to the main menu) a
// picture that its use cannot take, and hands back headers that the use can trust.
#include <span>
#include <string_view>

#include "bitmap/bmp.h"
#include "platform/files.h"

// What a picture's headers are read for. The checks come in this order, each taken by the uses
// named in brackets:
//   1. the info header is of the Windows form (40 bytes or more) and lies within the file
//      [Display, Hide]; then the info header is read
//   2. the rows are stored bottom-up [Display, Hide]
//   3. the palette is read into FilePalette, where a file too short for it ends the program
//      [Display]
//   4. the row reader takes the compression (uncompressed or RLE8) and the bit count (1, 4 or 8
//      uncompressed, at most 8 in any case) [Hide]
//   5. the rows fit RowBuffer: at most kMaxWidth pixels wide [Display, Hide]
//   6. at least one pixel wide [Hide]
enum class PictureUse {
  // What the file says of itself: the file report, and a pattern's width as the settings take
  // it. Nothing is refused and nothing about the rows is trusted: a hide reads the pattern's
  // headers again, for itself.
  Describe,
  // Shown on the screen: the rows are drawn as far as they can be read, in the file's colours.
  Display,
  // The input or the pattern of a hide: every row read must give pixels before the output is
  // created.
  Hide,
};

// One picture to read: its file (open, at its start), the name its refusals give, and the record
// its headers are read into as they come. That record is the program's current picture (or
// pattern), which keeps what was read of a picture even when it is refused.
struct PictureSource {
  BinaryFile& file;
  std::string_view name;
  BmpHeaders& headers;
};

// Reads the headers of pictures used together, stage by stage across them: every file header,
// then each info header (its form checked first), then each picture's further checks. A picture
// that fails a stage stops the reading there, before any picture goes on to the next stage.
// Each file is left behind its info header (Display: behind its palette).
void ReadPictureHeaders(std::span<const PictureSource> pictures, PictureUse use);

// One picture's headers, handed back once they have passed.
BmpHeaders ReadPictureHeaders(const PictureSource& picture, PictureUse use);
