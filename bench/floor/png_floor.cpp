// The floor of a hide from a PNG depth map to a PNG: the same codec work with nothing else. It
// decodes the input row by row and encodes a picture of the same size, with the compression the
// program's PNG writer uses (kPngRowCompression, through the writer itself), its rows the
// input's first channel brought to 8 bits: grey expanded to RGB, or taken as palette indices of
// a grey ramp, or, given ROWS, the rows of that file: the very bytes of a hide's output, so that
// the encoding costs what the output's own does (a grey map compresses far better than a
// stereogram). A hide must decode every row of its map and encode every row of its output, so
// it cannot be cheaper than this. `--raw` makes such a file from an 8-bit PNG, beforehand.
//
// Usage: png_floor INPUT OUTPUT [rgb|palette [ROWS]]      (rgb unless told)
//        png_floor --raw PNG ROWS
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "app/cli_commands.h"
#include "bitmap/png_rows.h"
#include "bitmap/row_reader.h"
#include "platform/exit.h"
#include "platform/files.h"
#include "shell/refusal.h"

namespace {

// The stored rows of an 8-bit PNG, one after another.
void WriteRaw(const std::string& input, const std::string& rows) {
  PngRowReader reader(input, kMaxCommandWidth);
  const PngPicture& header = reader.Header();
  std::vector<std::uint16_t> samples(static_cast<std::size_t>(header.width) *
                                     static_cast<std::size_t>(header.Channels()));
  std::vector<std::uint8_t> bytes(samples.size());
  BinaryFile file;
  file.Create(rows);
  while (reader.NextRow(samples)) {
    std::copy(samples.begin(), samples.end(), bytes.begin());
    file.Write(bytes.data(), bytes.size());
  }
  file.Close();
}

void Copy(const std::string& input, const std::string& output, bool palette,
          const std::string& rowsName) {
  PngRowReader reader(input, kMaxCommandWidth);
  const PngPicture& header = reader.Header();
  Palette ramp{};
  for (std::size_t k = 0; k < ramp.size(); ++k) {
    const auto level = static_cast<std::uint8_t>(k);
    ramp.at(k) = RGBQUAD{level, level, level, 0};
  }
  const PngRowWriter::Layout layout{
      header.width, header.height,
      palette ? PngRowWriter::Colour::Palette : PngRowWriter::Colour::Rgb, 8, &ramp};
  PngRowWriter writer(output, layout);

  const auto width = static_cast<std::size_t>(header.width);
  const auto channels = static_cast<std::size_t>(header.Channels());
  const int maxValue = header.MaxValue();
  std::vector<std::uint16_t> samples(width * channels);
  std::vector<std::uint8_t> row(width * (palette ? 1 : 3));
  BinaryFile rows;
  if (!rowsName.empty()) rows.OpenRead(rowsName);
  while (reader.NextRow(samples)) {
    if (rows.IsOpen()) {
      rows.Read(row.data(), row.size());
      writer.WriteRow(row);
      continue;
    }
    for (std::size_t x = 0; x < width; ++x) {
      const auto level = static_cast<std::uint8_t>(samples[x * channels] * 255 / maxValue);
      if (palette) {
        row[x] = level;
      } else {
        row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = level;
      }
    }
    writer.WriteRow(row);
  }
  writer.Finish();
}

}  // namespace

int main(int argc, char** argv) {
  const bool raw = argc == 4 && std::string(argv[1]) == "--raw";
  const std::string kind = argc >= 4 && !raw ? argv[3] : "rgb";
  if (argc < 3 || argc > 5 || (kind != "rgb" && kind != "palette")) {
    std::cerr << "usage: png_floor INPUT OUTPUT [rgb|palette [ROWS]]\n"
                 "       png_floor --raw PNG ROWS\n";
    return 2;
  }
  try {
    if (raw) {
      WriteRaw(argv[2], argv[3]);
    } else {
      Copy(argv[1], argv[2], kind == "palette", argc == 5 ? argv[4] : "");
    }
  } catch (const OperationRefused& refusal) {
    std::cerr << "png_floor: " << refusal.reason << "\n";
    return 1;
  } catch (const ProgramExit& exit) {
    std::cerr << "png_floor: " << exit.message << "\n";
    return 1;
  }
  return 0;
}
