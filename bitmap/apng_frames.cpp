// APNG frames from the PNG chunk stream read here (libspng reads no animation): each frame's
// data inflated with zlib into that frame's filtered rows, unfiltered, unpacked to R G B A and
// composed over the canvas, so that a frame or two is held whatever the number of frames.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "bitmap/animation_formats.h"
#include "bitmap/png_pixels.h"
#include "platform/files.h"
#include "shell/refusal.h"

namespace {

// A chunk longer than this is refused: far beyond what a frame's data is split into.
constexpr std::uint32_t kMaxChunkLength = std::uint32_t{64} << 20;

std::uint32_t BigEndian32(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
         std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]};
}

struct Chunk {
  std::array<char, 4> type{};
  std::vector<std::uint8_t> data;
  bool Is(const char* name) const { return std::equal(type.begin(), type.end(), name); }
};

// The chunks this reader reads; the other ancillary ones are passed over unread.
bool ReadChunkData(const std::array<char, 4>& type) {
  static constexpr std::array<const char*, 4> kAncillaryRead = {"tRNS", "acTL", "fcTL", "fdAT"};
  if ((type[0] & 0x20) == 0) return true;
  return std::any_of(kAncillaryRead.begin(), kAncillaryRead.end(),
                     [&](const char* name) { return std::equal(type.begin(), type.end(), name); });
}

struct FrameControl {
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
  int delay = 0;  // centiseconds
  int dispose = 0;
  int blend = 0;
};

class ApngFrames final : public AnimationFrames {
 public:
  ApngFrames(std::string_view name, int maxSide) : name_(name) {
    file_.OpenRead(name);
    file_.Seek(8);  // the signature, checked by the caller
    ReadHeader(maxSide);
    canvas_ = std::make_unique<Canvas>(width_, height_);
  }

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  int DeclaredFrames() const override { return declared_; }
  int DelayCentiseconds() const override { return delay_; }

  bool NextFrame(std::span<std::uint8_t> rgba) override {
    if (frames_ == declared_) {
      if (ahead_.Is("fcTL")) Refuse("more frames than its acTL says, " + std::to_string(declared_));
      return false;
    }
    FrameControl control;
    bool fromIdat = false;
    if (frames_ == 0 && firstControl_) {
      control = *firstControl_;
      fromIdat = true;
      if (control.x != 0 || control.y != 0 || control.width != width_ ||
          control.height != height_) {
        Refuse("its first frame does not cover the picture");
      }
    } else {
      // The default image, when it is not a frame, is passed over.
      while (ahead_.Is("IDAT")) ahead_ = NextChunk();
      if (!ahead_.Is("fcTL")) Refuse(EndWords());
      control = ReadControl(ahead_);
      ahead_ = NextChunk();
    }
    Inflate(control, fromIdat);
    Compose(control);
    canvas_->CopyTo(rgba);
    delay_ = control.delay;
    ++frames_;
    if (frames_ == declared_ && ahead_.Is("fcTL")) {
      Refuse("more frames than its acTL says, " + std::to_string(declared_));
    }
    return true;
  }

 private:
  [[noreturn]] void Refuse(const std::string& why) const {
    const std::string at = frames_ > 0 ? "frame " + std::to_string(frames_ + 1) + ": " : "";
    RefuseOperation(name_ + " is no APNG picture that can be read (" + at + why + ")");
  }
  std::string EndWords() const {
    return "it holds " + std::to_string(frames_) + " of the " + std::to_string(declared_) +
           " frames its acTL says";
  }

  void ReadExact(void* to, std::size_t count) {
    if (static_cast<std::uint64_t>(file_.Size() - file_.Position()) < count) {
      Refuse("it ends early");
    }
    file_.Read(to, count);
  }

  // The next chunk read: its CRC checked; an ancillary chunk this reader has no use for is
  // passed over, unread.
  Chunk NextChunk() {
    while (true) {
      std::array<std::uint8_t, 8> head{};
      ReadExact(head.data(), head.size());
      const std::uint32_t length = BigEndian32(head.data());
      Chunk chunk;
      std::copy_n(head.begin() + 4, 4, chunk.type.begin());
      if (length > kMaxChunkLength) {
        Refuse("a chunk of " + std::to_string(length) + " bytes, beyond " +
               std::to_string(kMaxChunkLength));
      }
      if (!ReadChunkData(chunk.type)) {
        if (static_cast<std::uint64_t>(file_.Size() - file_.Position()) < length + 4ULL) {
          Refuse("it ends early");
        }
        file_.Seek(file_.Position() + length + 4);
        continue;
      }
      // Only as much as the file holds is taken for a chunk's data.
      if (static_cast<std::uint64_t>(file_.Size() - file_.Position()) < length + 4ULL) {
        Refuse("it ends early");
      }
      chunk.data.resize(length);
      ReadExact(chunk.data.data(), length);
      std::array<std::uint8_t, 4> crc{};
      ReadExact(crc.data(), crc.size());
      uLong sum = crc32(0, head.data() + 4, 4);
      // Not over an empty chunk's data: zlib takes no buffer for a new start.
      if (length > 0) sum = crc32(sum, chunk.data.data(), static_cast<uInt>(length));
      if (sum != BigEndian32(crc.data())) {
        Refuse("the CRC of a " + std::string(chunk.type.data(), 4) + " chunk is wrong");
      }
      return chunk;
    }
  }

  // The sequence number a fcTL or fdAT begins with, which counts up from 0 over both.
  void CheckSequence(const Chunk& chunk) {
    if (chunk.data.size() < 4)
      Refuse("a " + std::string(chunk.type.data(), 4) + " chunk too short");
    const std::uint32_t sequence = BigEndian32(chunk.data.data());
    if (sequence != sequence_) Refuse("its chunks' sequence numbers are out of order");
    ++sequence_;
  }

  void ReadImageHeader(int maxSide) {
    const Chunk ihdr = NextChunk();
    if (!ihdr.Is("IHDR") || ihdr.data.size() != 13) Refuse("it does not begin with IHDR");
    const std::uint32_t width = BigEndian32(ihdr.data.data());
    const std::uint32_t height = BigEndian32(ihdr.data.data() + 4);
    pixels_.depth = ihdr.data[8];
    pixels_.colourType = ihdr.data[9];
    if (width == 0 || height == 0) Refuse("it has no pixels");
    if (width > static_cast<std::uint32_t>(maxSide) ||
        height > static_cast<std::uint32_t>(maxSide)) {
      RefuseOperation(name_ + " is " + std::to_string(width) + " x " + std::to_string(height) +
                      " pixels: at most " + std::to_string(maxSide) + " pixels a side");
    }
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    if (!PngDepthAllowed(pixels_.colourType, pixels_.depth)) {
      Refuse("colour type " + std::to_string(pixels_.colourType) + " at depth " +
             std::to_string(pixels_.depth));
    }
    if (ihdr.data[10] != 0 || ihdr.data[11] != 0 || ihdr.data[12] > 1) {
      Refuse("an unknown compression, filter or interlace method");
    }
    interlaced_ = ihdr.data[12] == 1;
    pixels_.channels = PngChannels(pixels_.colourType);
  }

  // The chunks up to the first image data: palette, transparency, acTL and frame 0's fcTL.
  void ReadHeader(int maxSide) {
    ReadImageHeader(maxSide);
    for (ahead_ = NextChunk(); !ahead_.Is("IDAT"); ahead_ = NextChunk()) {
      if (ahead_.Is("PLTE")) {
        if (ahead_.data.size() % 3 != 0 || ahead_.data.size() > 768)
          Refuse("its palette is damaged");
        for (std::size_t i = 0; i < ahead_.data.size(); ++i)
          pixels_.palette[i / 3 * 4 + i % 3] = ahead_.data[i];
        pixels_.paletteEntries = static_cast<int>(ahead_.data.size() / 3);
      } else if (ahead_.Is("tRNS")) {
        pixels_.transparency = ahead_.data;
      } else if (ahead_.Is("acTL")) {
        if (ahead_.data.size() != 8) Refuse("its acTL is damaged");
        const std::uint32_t frames = BigEndian32(ahead_.data.data());
        if (frames == 0) Refuse("its acTL says it holds no frame");
        if (frames > static_cast<std::uint32_t>(kMaxAnimationFrames)) {
          Refuse("its acTL says " + std::to_string(frames) + " frames, more than " +
                 std::to_string(kMaxAnimationFrames));
        }
        declared_ = static_cast<int>(frames);
      } else if (ahead_.Is("fcTL")) {
        if (firstControl_) Refuse("two fcTL chunks before its image data");
        firstControl_ = ReadControl(ahead_);
      } else if (ahead_.Is("IEND")) {
        Refuse("it holds no image data");
      } else if ((ahead_.type[0] & 0x20) == 0) {
        Refuse("an unknown critical chunk " + std::string(ahead_.type.data(), 4));
      }
    }
    if (declared_ == 0) Refuse("it has no acTL");
    if (pixels_.colourType == 3 && pixels_.paletteEntries == 0) Refuse("it has no palette");
    // The alpha of each palette entry: tRNS gives the first ones, the rest are opaque.
    for (int i = 0; i < 256; ++i) pixels_.palette[static_cast<std::size_t>(i) * 4 + 3] = 255;
    if (pixels_.colourType == 3) {
      for (std::size_t i = 0; i < pixels_.transparency.size() && i < 256; ++i)
        pixels_.palette[i * 4 + 3] = pixels_.transparency[i];
    } else if ((pixels_.colourType == 0 && pixels_.transparency.size() < 2) ||
               (pixels_.colourType == 2 && pixels_.transparency.size() < 6)) {
      pixels_.transparency.clear();
    }
  }

  FrameControl ReadControl(const Chunk& chunk) {
    CheckSequence(chunk);
    if (chunk.data.size() != 26) Refuse("a fcTL chunk is damaged");
    const std::uint8_t* d = chunk.data.data();
    const std::uint32_t w = BigEndian32(d + 4), h = BigEndian32(d + 8);
    const std::uint32_t x = BigEndian32(d + 12), y = BigEndian32(d + 16);
    if (!FrameFits(x, y, w, h, width_, height_)) {
      Refuse("a frame of " + std::to_string(w) + " x " + std::to_string(h) + " at " +
             std::to_string(x) + ", " + std::to_string(y) + " lies outside its " +
             std::to_string(width_) + " x " + std::to_string(height_) + " picture");
    }
    FrameControl control;
    control.width = static_cast<int>(w);
    control.height = static_cast<int>(h);
    control.x = static_cast<int>(x);
    control.y = static_cast<int>(y);
    const int numerator = BigEndian16(d + 20);
    const int denominator = BigEndian16(d + 22) == 0 ? 100 : BigEndian16(d + 22);
    control.delay = (numerator * 100 + denominator / 2) / denominator;
    control.dispose = d[24];
    control.blend = d[25];
    if (control.dispose > 2 || control.blend > 1) Refuse("an unknown dispose or blend operation");
    return control;
  }

  // The frame's filtered rows (every pass of an interlaced one) from its IDAT or fdAT chunks.
  void Inflate(const FrameControl& control, bool fromIdat) {
    std::size_t size = 0;
    for (const Adam7Pass& pass : PngPasses(interlaced_)) {
      const int w = PassSize(control.width, pass.x0, pass.dx);
      const int h = PassSize(control.height, pass.y0, pass.dy);
      if (w > 0) size += static_cast<std::size_t>(h) * (pixels_.RowBytes(w) + 1);
    }
    raw_.assign(size, 0);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) RefuseOperation(name_ + ": no memory to read it");
    struct Ender {
      z_stream& s;
      ~Ender() { inflateEnd(&s); }
    } ender{stream};
    stream.next_out = raw_.data();
    stream.avail_out = static_cast<uInt>(raw_.size());
    bool ended = false;
    std::uint8_t spare = 0;
    while (fromIdat ? ahead_.Is("IDAT") : ahead_.Is("fdAT")) {
      std::size_t skip = 0;
      if (!fromIdat) {
        CheckSequence(ahead_);
        skip = 4;
      }
      stream.next_in = ahead_.data.data() + skip;
      stream.avail_in = static_cast<uInt>(ahead_.data.size() - skip);
      while (stream.avail_in > 0 && !ended) {
        // Past the frame's rows, one spare byte tells data beyond them from the stream's end.
        const bool full = stream.avail_out == 0;
        if (full) {
          stream.next_out = &spare;
          stream.avail_out = 1;
        }
        const int status = inflate(&stream, Z_NO_FLUSH);
        if (full && stream.avail_out == 0) Refuse("more image data than its frame holds");
        if (status == Z_STREAM_END) {
          ended = true;
        } else if (status != Z_OK && status != Z_BUF_ERROR) {
          Refuse("its compressed data is damaged");
        } else if (status == Z_BUF_ERROR && !full) {
          break;
        }
      }
      ahead_ = NextChunk();
    }
    if (!ended || (stream.avail_out != 0 && stream.next_out != &spare)) {
      Refuse(ended ? "less image data than its frame holds" : "its image data ends early");
    }
  }

  // The frame over the canvas, after the frame before is disposed of.
  void Compose(const FrameControl& control) {
    if (disposal_ == 1) {
      canvas_->Clear(last_.x, last_.y, last_.width, last_.height);
    } else if (disposal_ == 2 && !previous_.empty()) {
      canvas_->rgba.swap(previous_);
    }
    previous_.clear();
    // A first frame disposed of to the previous one goes to the background.
    disposal_ = frames_ == 0 && control.dispose == 2 ? 1 : control.dispose;
    last_ = control;
    if (disposal_ == 2) previous_ = canvas_->rgba;
    std::uint8_t* at = raw_.data();
    for (const Adam7Pass& pass : PngPasses(interlaced_)) {
      const int w = PassSize(control.width, pass.x0, pass.dx);
      const int h = PassSize(control.height, pass.y0, pass.dy);
      if (w == 0) continue;
      const std::size_t bytes = pixels_.RowBytes(w);
      const std::uint8_t* above = nullptr;
      for (int row = 0; row < h; ++row, at += bytes + 1) {
        if (!pixels_.Unfilter(at + 1, above, bytes, at[0])) {
          Refuse("a row of an unknown filter " + std::to_string(at[0]));
        }
        above = at + 1;
        const int y = control.y + pass.y0 + row * pass.dy;
        for (int i = 0; i < w; ++i) {
          std::array<std::uint8_t, 4> pixel{};
          pixels_.Unpack(at + 1, i, pixel.data());
          Blend(pixel, canvas_->Pixel(control.x + pass.x0 + i * pass.dx, y), control.blend);
        }
      }
    }
  }

  // Source replaces the canvas (blend 0), or lies over it by its alpha (blend 1).
  static void Blend(const std::array<std::uint8_t, 4>& source, std::uint8_t* to, int blend) {
    const int alpha = source[3];
    if (blend == 0 || alpha == 255) {
      std::copy(source.begin(), source.end(), to);
      return;
    }
    if (alpha == 0) return;
    const int below = to[3] * (255 - alpha);  // the canvas's share, in 255ths squared
    const int total = alpha * 255 + below;
    for (int c = 0; c < 3; ++c) {
      to[c] =
          static_cast<std::uint8_t>((source[c] * alpha * 255 + to[c] * below + total / 2) / total);
    }
    to[3] = static_cast<std::uint8_t>((total + 127) / 255);
  }

  std::string name_;
  BinaryFile file_;
  int width_ = 0;
  int height_ = 0;
  PngPixels pixels_;
  bool interlaced_ = false;
  int declared_ = 0;
  std::optional<FrameControl> firstControl_;  // the fcTL before IDAT: the default image is frame 0
  std::uint32_t sequence_ = 0;
  Chunk ahead_;  // the chunk after those read: the next frame's fcTL, its data or IEND
  std::unique_ptr<Canvas> canvas_;
  std::vector<std::uint8_t> raw_;       // the frame's filtered rows
  std::vector<std::uint8_t> previous_;  // the canvas before a frame disposed of to it
  FrameControl last_;
  int disposal_ = 0;
  int frames_ = 0;
  int delay_ = 0;
};

}  // namespace

bool HasAnimationControl(BinaryFile& file) {
  while (file.Size() - file.Position() >= 12) {
    std::array<std::uint8_t, 8> head{};
    file.Read(head.data(), head.size());
    const auto type = reinterpret_cast<const char*>(head.data() + 4);
    if (std::equal(type, type + 4, "acTL")) return true;
    if (std::equal(type, type + 4, "IDAT") || std::equal(type, type + 4, "IEND")) return false;
    const std::int64_t next = file.Position() + BigEndian32(head.data()) + 4;
    if (next > file.Size()) return false;
    file.Seek(next);
  }
  return false;
}

std::unique_ptr<AnimationFrames> OpenApngFrames(std::string_view name, int maxSide) {
  return std::make_unique<ApngFrames>(name, maxSide);
}
