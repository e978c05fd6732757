// Writes picture_fuzz's seeds into a folder: small JPEGs (grey, colour, progressive, with restart
// markers, CMYK) and WebPs (lossy, lossless, with alpha) made by those libraries' own encoders,
// 24- and 32-bit BMPs (bottom-up, top-down, with channel masks), a PNG, and the starts of files
// that are refused (GIF, TIFF, PDF, text, a damaged PNG signature).
#include <webp/encode.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bitmap/bmp.h"
#include "bitmap/png_rows.h"

// After <cstddef> and <cstdio>: jpeglib.h uses size_t and FILE without declaring them.
#include <jpeglib.h>

namespace fs = std::filesystem;

namespace {

// Encodes one small synthetic picture in several formats and writes the results into the folder
// named on the command line. Each encoder asks Samples for tightly packed rows with as many
// channels as its format needs, turns them into file bytes through a library or through headers
// built here, and hands the bytes to Save. The PNG differs in that its writer is given the path
// and takes the rows one at a time. The files made to be refused are literal strings, which reach
// Save through WriteText.
constexpr int kWidth = 11;  // rows of BMPs with padding, JPEG blocks cut at the edge
constexpr int kHeight = 9;

// Binary mode keeps bytes such as 0x0A as they are. A path that cannot be opened leaves the stream
// failed, so the check after the write ends the generator with status 1.
void Save(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "make_picture_corpus: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

// Samples of a pattern over every channel: width x height x channels.
std::vector<std::uint8_t> Samples(int channels) {
  std::vector<std::uint8_t> samples;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      for (int c = 0; c < channels; ++c) {
        // The cast keeps the value modulo 256: the last sample of a four-channel picture is 10 *
        // 23 + 8 * 41 + 3 * 67 = 759, stored as 247.
        samples.push_back(static_cast<std::uint8_t>(x * 23 + y * 41 + c * 67));
      }
    }
  }
  return samples;
}

// The channel count must fit the colour space (1 for grey, 3 for RGB and YCbCr, 4 for CMYK),
// because libjpeg treats a mismatch as an error. The defaults give a sequential file without
// restarts.
struct JpegSeed {
  const char* name;
  J_COLOR_SPACE space;
  int channels;
  bool progressive = false;
  int restartRows = 0;
};

void WriteJpeg(const fs::path& folder, const JpegSeed& seed) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);  // a failure here ends the generator, as it should
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // With a null pointer and size 0, libjpeg allocates the buffer itself and enlarges it as needed.
  // The buffer then belongs to the caller, hence the free at the end.
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = kWidth;
  info.image_height = kHeight;
  info.input_components = seed.channels;
  info.in_color_space = seed.space;
  // Needs in_color_space already set, since it picks the file's colour space from it. It also
  // resets the scan script and the restart settings, so progression and restarts must be chosen
  // after it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 75, TRUE);
  if (seed.progressive) jpeg_simple_progression(&info);
  info.restart_in_rows = seed.restartRows;
  jpeg_start_compress(&info, TRUE);
  std::vector<std::uint8_t> samples = Samples(seed.channels);
  while (info.next_scanline < info.image_height) {
    // The library advances next_scanline with each row written, which both moves this pointer and
    // ends the loop. With three channels, scanline 2 starts at sample 2 * 11 * 3 = 66.
    JSAMPROW row = samples.data() + static_cast<std::size_t>(info.next_scanline) * kWidth *
                                        static_cast<std::size_t>(seed.channels);
    jpeg_write_scanlines(&info, &row, 1);
  }
  // Flushes the last data and only then stores the final address and length in out and size, so
  // the file cannot be saved any earlier.
  jpeg_finish_compress(&info);
  Save(folder / seed.name, std::vector<std::uint8_t>(out, out + size));
  jpeg_destroy_compress(&info);
  std::free(out);
}

void WriteWebp(const fs::path& folder, const char* name, bool lossless, bool alpha) {
  const int channels = alpha ? 4 : 3;
  const std::vector<std::uint8_t> samples = Samples(channels);
  // The rows carry no padding, so the stride is exactly the pixel bytes: 33 for RGB, 44 for RGBA.
  const int stride = kWidth * channels;
  std::uint8_t* out = nullptr;
  std::size_t size = 0;
  if (lossless) {
    size = alpha ? WebPEncodeLosslessRGBA(samples.data(), kWidth, kHeight, stride, &out)
                 : WebPEncodeLosslessRGB(samples.data(), kWidth, kHeight, stride, &out);
  } else {
    size = alpha ? WebPEncodeRGBA(samples.data(), kWidth, kHeight, stride, 75, &out)
                 : WebPEncodeRGB(samples.data(), kWidth, kHeight, stride, 75, &out);
  }
  // The simple WebP encoders report failure only by a size of 0.
  if (size == 0) {
    std::fprintf(stderr, "make_picture_corpus: %s could not be encoded\n", name);
    std::exit(1);
  }
  Save(folder / name, std::vector<std::uint8_t>(out, out + size));
  // The buffer was allocated by libwebp and must go back through its own release function.
  WebPFree(out);
}

// Appends the value lowest byte first, as BMP stores numbers: 0x00FF0000 becomes 00 00 FF 00.
void Put32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
  for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
}

void WriteBmp(const fs::path& folder, const char* name, int bits, bool topDown, bool masks) {
  const int bytesPerPixel = bits / 8;
  // BMP rows are padded to a multiple of four bytes: 33 bytes at 24 bits become (33 + 3) / 4 * 4 =
  // 36, while 44 bytes at 32 bits stay 44.
  const int stride = (kWidth * bytesPerPixel + 3) / 4 * 4;
  // The three channel masks take 12 bytes between the info header and the pixels, so they must
  // count in both the file size and the pixel offset.
  const int headers = kFileHeaderSize + kInfoHeaderSize + (masks ? 12 : 0);
  BITMAPFILEHEADER file;
  file.bfType = kBmpType;
  file.bfSize = headers + stride * kHeight;
  file.bfOffBits = headers;
  BITMAPINFOHEADER info;
  info.biSize = kInfoHeaderSize;
  info.biWidth = kWidth;
  // A negative height says that the first stored row is the top one. The rows below are written in
  // the same order either way, so the two kinds show the pattern flipped vertically.
  info.biHeight = topDown ? -kHeight : kHeight;
  info.biPlanes = 1;
  info.biBitCount = static_cast<std::uint16_t>(bits);
  info.biCompression = masks ? 3 : kBiRgb;
  info.biSizeImage = stride * kHeight;
  const auto fileHeader = EncodeFileHeader(file);
  const auto infoHeader = EncodeInfoHeader(info);
  std::vector<std::uint8_t> bytes(fileHeader.begin(), fileHeader.end());
  bytes.insert(bytes.end(), infoHeader.begin(), infoHeader.end());
  if (masks) {
    // Red, green, blue is the order BMP prescribes for the masks.
    Put32(bytes, 0x00FF0000);
    Put32(bytes, 0x0000FF00);
    Put32(bytes, 0x000000FF);
  }
  const std::vector<std::uint8_t> samples = Samples(bytesPerPixel);
  for (int y = 0; y < kHeight; ++y) {
    const auto at = static_cast<std::size_t>(y) * kWidth * static_cast<std::size_t>(bytesPerPixel);
    bytes.insert(bytes.end(), samples.begin() + static_cast<std::ptrdiff_t>(at),
                 samples.begin() + static_cast<std::ptrdiff_t>(at) + kWidth * bytesPerPixel);
    // Fills the row up to the stride with zeros: three bytes at 24 bits, none at 32.
    bytes.resize(bytes.size() + static_cast<std::size_t>(stride - kWidth * bytesPerPixel), 0);
  }
  Save(folder / name, bytes);
}

void WritePng(const fs::path& folder) {
  PngRowWriter writer((folder / "rgb.png").string(), {kWidth, kHeight});
  const std::vector<std::uint8_t> samples = Samples(3);
  for (int y = 0; y < kHeight; ++y) {
    // Hands over exactly one row of 33 bytes, from the top down; Finish follows once all nine are
    // in.
    writer.WriteRow(std::span(samples).subspan(static_cast<std::size_t>(y) * kWidth * 3,
                                               static_cast<std::size_t>(kWidth) * 3));
  }
  writer.Finish();
}

void WriteText(const fs::path& path, const std::string& text) {
  Save(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const fs::path folder = argv[1];
  fs::create_directories(folder);
  const JpegSeed jpegs[] = {{"grey.jpg", JCS_GRAYSCALE, 1},
                            {"colour.jpg", JCS_RGB, 3},
                            {"progressive.jpg", JCS_RGB, 3, true},
                            {"restarts.jpg", JCS_YCbCr, 3, false, 1},
                            {"grey_progressive.jpg", JCS_GRAYSCALE, 1, true},
                            {"cmyk.jpg", JCS_CMYK, 4}};
  for (const JpegSeed& seed : jpegs) WriteJpeg(folder, seed);
  WriteWebp(folder, "lossy.webp", false, false);
  WriteWebp(folder, "lossy_alpha.webp", false, true);
  WriteWebp(folder, "lossless.webp", true, false);
  WriteWebp(folder, "lossless_alpha.webp", true, true);
  WriteBmp(folder, "bottom_up24.bmp", 24, false, false);
  WriteBmp(folder, "top_down24.bmp", 24, true, false);
  WriteBmp(folder, "bottom_up32.bmp", 32, false, false);
  WriteBmp(folder, "masks32.bmp", 32, true, true);
  WritePng(folder);
  // The explicit length matters, as a string made from the bare literal would stop at its first
  // zero byte. The four bytes after the signature are 11 and 9 in little-endian, the same size as
  // the other pictures.
  WriteText(folder / "gif.gif", std::string("GIF89a\x0b\0\x09\0", 10));
  WriteText(folder / "tiff.tif", std::string("II*\0\x08\0\0\0", 8));
  WriteText(folder / "pdf.pdf", "%PDF-1.4\n");
  WriteText(folder / "text.txt", "a depth map\n");
  // The carriage return that belongs after "PNG" is left out, the kind of damage a line-ending
  // conversion does.
  WriteText(folder / "damaged.png", std::string("\x89PNG\n\x1A\n\0\0\0\x0dIHDR", 15));
  return 0;
}
