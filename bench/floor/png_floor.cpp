// The floor of a hide from a PNG depth map to a PNG: the same codec work with nothing else. It
// decodes the input row by row and encodes a picture of the same size, with the compression the
// program's PNG writer uses (kPngRowCompression, through the writer itself), its rows the
// input's first channel brought to 8 bits: grey expanded to RGB, or taken as palette indices of
// a grey ramp. A hide must decode every row of its map and encode every row of its output, so
// it cannot be cheaper than this.
//
// Usage: png_floor INPUT OUTPUT [rgb|palette]      (rgb unless told)
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "bitmap/png_rows.h"
#include "bitmap/row_reader.h"
#include "platform/exit.h"
#include "shell/refusal.h"

namespace {

void Copy(const std::string& input, const std::string& output, bool palette) {
  PngRowReader reader(input, kMaxWidth);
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
  while (reader.NextRow(samples)) {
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
  const std::string kind = argc == 4 ? argv[3] : "rgb";
  if ((argc != 3 && argc != 4) || (kind != "rgb" && kind != "palette")) {
    std::cerr << "usage: png_floor INPUT OUTPUT [rgb|palette]\n";
    return 2;
  }
  try {
    Copy(argv[1], argv[2], kind == "palette");
  } catch (const OperationRefused& refusal) {
    std::cerr << "png_floor: " << refusal.reason << "\n";
    return 1;
  } catch (const ProgramExit& exit) {
    std::cerr << "png_floor: " << exit.message << "\n";
    return 1;
  }
  return 0;
}
