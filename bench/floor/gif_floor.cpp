// The floor of writing an animated GIF: the same frames encoded by giflib alone, with the
// settings of the program's GIF writer (GIF89a, one global palette of 256 entries, NETSCAPE2.0
// looping for ever, a graphics control extension per frame, disposal "do not dispose") but each
// frame whole, neither cropped nor made transparent. The frames are a raw file of palette
// indexes, W x H bytes each, one after another.
//
// Usage: gif_floor RAW W H N OUT.gif
#include <gif_lib.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

int Fail(const std::string& what, int error) {
  const char* reason = GifErrorString(error);
  std::cerr << "gif_floor: " << what << ": " << (reason ? reason : "giflib") << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::cerr << "usage: gif_floor RAW W H N OUT.gif\n";
    return 2;
  }
  const int width = std::atoi(argv[2]);
  const int height = std::atoi(argv[3]);
  const int frames = std::atoi(argv[4]);
  if (width < 1 || height < 1 || frames < 1 || width > 65535 || height > 65535) {
    std::cerr << "gif_floor: a size of 1 to 65535 and a frame count of 1 or more\n";
    return 2;
  }
  std::ifstream raw(argv[1], std::ios::binary);
  if (!raw) {
    std::cerr << "gif_floor: cannot read " << argv[1] << "\n";
    return 1;
  }
  // The palette's colours cost the encoder nothing: any 256 will do.
  std::array<GifColorType, 256> colours{};
  for (std::size_t k = 0; k < colours.size(); ++k) {
    colours[k] = GifColorType{GifByteType(k), GifByteType(255 - k), GifByteType(k * 3)};
  }
  int error = 0;
  GifFileType* gif = EGifOpenFileName(argv[5], false, &error);
  if (gif == nullptr) return Fail(argv[5], error);
  EGifSetGifVersion(gif, true);
  ColorMapObject* map = GifMakeMapObject(256, colours.data());
  bool ok = map != nullptr && EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
  GifFreeMapObject(map);
  const std::array<GifByteType, 3> loop{1, 0, 0};
  ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
       EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK &&
       EGifPutExtensionBlock(gif, int(loop.size()), loop.data()) == GIF_OK &&
       EGifPutExtensionTrailer(gif) == GIF_OK;
  std::vector<GifPixelType> frame(static_cast<std::size_t>(width) * std::size_t(height));
  for (int k = 0; ok && k < frames; ++k) {
    if (!raw.read(reinterpret_cast<char*>(frame.data()), std::streamsize(frame.size()))) {
      std::cerr << "gif_floor: " << argv[1] << " holds fewer than " << frames << " frames\n";
      EGifCloseFile(gif, nullptr);
      return 1;
    }
    GraphicsControlBlock control{};
    control.DisposalMode = 1;
    control.DelayTime = 10;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    std::array<GifByteType, 4> extension{};
    EGifGCBToExtension(&control, extension.data());
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(extension.size()), extension.data()) ==
             GIF_OK &&
         EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < height; ++y) {
      ok = EGifPutLine(gif, frame.data() + std::size_t(y) * std::size_t(width), width) == GIF_OK;
    }
  }
  if (!ok) {
    const int failed = gif->Error;
    EGifCloseFile(gif, nullptr);
    return Fail(argv[5], failed);
  }
  if (EGifCloseFile(gif, &error) != GIF_OK) return Fail(argv[5], error);
  return 0;
}
