#include "platform/backends/terminal_picture.h"

#include <signal.h>
#include <sixel.h>
#include <sys/ioctl.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/key_codes.h"
#include "platform/pixel_layout.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kFrameInterval = std::chrono::milliseconds(33);  // about 30 frames a second
constexpr int kFallbackColumns = 80, kFallbackRows = 24;
constexpr std::string_view kUpperHalfBlock = "\xE2\x96\x80";  // U+2580
// The screen cleared black around the picture, as the text screens' background and the window
// are, not in the terminal's own background (white in a default xterm).
constexpr std::string_view kClear = "\x1b[0;40m\x1b[2J";
constexpr std::string_view kPlain = "\x1b[0m";
// The title: put aside on the terminal's stack of titles, and taken back from it.
constexpr std::string_view kSaveTitle = "\x1b[22;0t";
constexpr std::string_view kRestoreTitle = "\x1b[23;0t";
// Kitty: the one picture, its data sent in pieces of this many base64 characters.
constexpr std::string_view kKittyDelete = "\x1b_Ga=d,d=I,i=1,q=2\x1b\\";
constexpr std::size_t kKittyChunk = 4096;

// The terminal's size is asked again only after it may have changed: while a picture is shown
// the resize signal counts the changes. Curses keeps its own handler, called from this one.
std::atomic<unsigned> resizes{0};
// Filled by CountResizes before CountResize is installed, and read inside the signal handler.
struct sigaction cursesResize {};

// Runs in signal context, so it does no more than count and pass the signal on; asking for the
// size and drawing wait for DrawIfDue.
void CountResize(int signal, siginfo_t* info, void* context) {
  resizes.fetch_add(1, std::memory_order_relaxed);
  // The flag tells which of the two handler members is valid; they may share storage, so the wrong
  // one must not be read.
  if ((cursesResize.sa_flags & SA_SIGINFO) != 0) {
    if (cursesResize.sa_sigaction != nullptr) cursesResize.sa_sigaction(signal, info, context);
  } else if (cursesResize.sa_handler != SIG_DFL && cursesResize.sa_handler != SIG_IGN) {
    cursesResize.sa_handler(signal);
  }
}

// Calls have to alternate between true and false. A second true in a row would save CountResize as
// the handler to pass signals to, and it would then call itself without end; Open guards against
// this with open_.
void CountResizes(bool count) {
  if (!count) {
    sigaction(SIGWINCH, &cursesResize, nullptr);
    return;
  }
  struct sigaction action {};
  // The old handler is saved before the new one goes in, so a resize arriving right after the
  // switch finds it ready to call.
  sigaction(SIGWINCH, nullptr, &cursesResize);
  action.sa_sigaction = CountResize;
  action.sa_mask = cursesResize.sa_mask;
  // Taking over SA_RESTART keeps system calls interrupted by a resize behaving as they did under
  // the earlier handler.
  action.sa_flags = SA_SIGINFO | (cursesResize.sa_flags & SA_RESTART);
  sigaction(SIGWINCH, &action, nullptr);
}

// Layer 38 sets the foreground and 48 the background, in 24-bit colour: layer 38 with pure red
// gives ESC [38;2;255;0;0m.
void AppendColour(std::string& out, int layer, const PresenterColour& c) {
  out += "\x1b[";
  out += std::to_string(layer);
  out += ";2;";
  out += std::to_string(c.red);
  out.push_back(';');
  out += std::to_string(c.green);
  out.push_back(';');
  out += std::to_string(c.blue);
  out.push_back('m');
}

// Takes positions counted from 0, while the terminal counts from 1: row 0, column 0 is sent as
// 1;1.
void AppendCursor(std::string& out, int row, int column) {
  out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

// Three bytes become four digits; bytes missing at the end count as zero and their digits become
// '='. The single byte 0x4D gives the indices 19 and 16, so "TQ==".
void AppendBase64(std::string& out, const unsigned char* data, std::size_t size) {
  constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < size; i += 3) {
    const std::uint32_t a = data[i];
    const std::uint32_t b = i + 1 < size ? data[i + 1] : 0;
    const std::uint32_t c = i + 2 < size ? data[i + 2] : 0;
    const std::uint32_t triple = (a << 16) | (b << 8) | c;
    out.push_back(kDigits[(triple >> 18) & 63]);
    out.push_back(kDigits[(triple >> 12) & 63]);
    out.push_back(i + 1 < size ? kDigits[(triple >> 6) & 63] : '=');
    out.push_back(i + 2 < size ? kDigits[triple & 63] : '=');
  }
}

// The kitty graphics command that shows width x height RGB pixels as the one picture, placed at
// the cursor and offsetX, offsetY pixels into its cell, the cursor staying where it is.
std::string KittyPicture(const std::vector<std::uint8_t>& rgb, int width, int height, int offsetX,
                         int offsetY) {
  // The worst-case size goes in, so packing cannot run out of room. compress2 replaces it with the
  // length really used, and that many bytes are encoded.
  uLongf packedSize = compressBound(static_cast<uLong>(rgb.size()));
  std::vector<unsigned char> packed(packedSize);
  // The quickest packing: stereograms are noise and pack little, enlarged pixels pack well.
  const bool zipped =
      compress2(packed.data(), &packedSize, rgb.data(), static_cast<uLong>(rgb.size()), 1) == Z_OK;
  std::string data;
  if (zipped) {
    AppendBase64(data, packed.data(), packedSize);
  } else {
    AppendBase64(data, rgb.data(), rgb.size());
  }
  std::string out;
  // 10000 characters go out as 4096, 4096 and 1808, marked m=1, m=1 and m=0. The test for at == 0
  // lets even empty data produce one complete command.
  for (std::size_t at = 0; at < data.size() || at == 0; at += kKittyChunk) {
    const bool more = at + kKittyChunk < data.size();
    out += "\x1b_G";
    if (at == 0) {
      // The first piece alone describes the image. Fixed ids make each new picture replace the
      // last one, and q=2 silences the terminal's replies, which would otherwise arrive among the
      // keys.
      out += "a=T,f=24,i=1,p=1,q=2,C=1,s=" + std::to_string(width) +
             ",v=" + std::to_string(height) + ",X=" + std::to_string(offsetX) +
             ",Y=" + std::to_string(offsetY);
      if (zipped) out += ",o=z";
      out += ',';
    }
    out += more ? "m=1;" : "m=0;";
    out.append(data, at, kKittyChunk);
    out += "\x1b\\";
  }
  return out;
}

// libsixel hands over its output in pieces; out is the string whose address was given to
// sixel_output_new.
int CollectSixel(char* data, int size, void* out) {
  static_cast<std::string*>(out)->append(data, static_cast<std::size_t>(size));
  return 0;
}

// The sixel image of width x height palette indices; with fewer colour registers than the
// palette has, libsixel picks the nearest colours it can show.
std::string SixelPicture(std::vector<std::uint8_t>& indices, int width, int height,
                         const std::array<PresenterColour, 256>& palette, int registers) {
  // Declared before the output object that writes into it, so it is destroyed after it. A failure
  // in any libsixel step returns an empty string.
  std::string out;
  sixel_output_t* output = nullptr;
  if (SIXEL_FAILED(sixel_output_new(&output, CollectSixel, &out, nullptr))) return {};
  const std::unique_ptr<sixel_output_t, void (*)(sixel_output_t*)> outputOwner(output,
                                                                               sixel_output_unref);
  std::vector<unsigned char> colours(256 * 3);
  for (std::size_t i = 0; i < palette.size(); ++i) {
    colours[3 * i] = palette[i].red;
    colours[3 * i + 1] = palette[i].green;
    colours[3 * i + 2] = palette[i].blue;
  }
  // A register count of 0 means the terminal did not say, and is treated as enough for the whole
  // palette.
  const bool fewer = registers > 0 && registers < 256;
  sixel_dither_t* dither = nullptr;
  if (SIXEL_FAILED(sixel_dither_new(&dither, fewer ? registers : 256, nullptr))) return {};
  const std::unique_ptr<sixel_dither_t, void (*)(sixel_dither_t*)> ditherOwner(dither,
                                                                               sixel_dither_unref);
  // Diffusion would spread rounding errors into neighbouring pixels; without it, equal pixels keep
  // equal colours.
  sixel_dither_set_diffusion_type(dither, SIXEL_DIFFUSE_NONE);
  SIXELSTATUS status = SIXEL_OK;
  if (fewer) {
    // Choosing a smaller palette needs the real colours, so the indices are expanded to RGB and
    // libsixel derives at most `registers` colours from this image.
    std::vector<unsigned char> rgb(indices.size() * 3);
    for (std::size_t i = 0; i < indices.size(); ++i) {
      std::memcpy(&rgb[3 * i], &colours[3 * indices[i]], 3);
    }
    status = sixel_dither_initialize(dither, rgb.data(), width, height, SIXEL_PIXELFORMAT_RGB888,
                                     SIXEL_LARGE_AUTO, SIXEL_REP_AUTO, SIXEL_QUALITY_AUTO);
    if (!SIXEL_FAILED(status)) status = sixel_encode(rgb.data(), width, height, 3, dither, output);
  } else {
    // Every palette entry a register of its own: the colours are the screen's.
    sixel_dither_set_palette(dither, colours.data());
    // Tells the encoder that each byte is a palette index and not part of a colour.
    sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
    status = sixel_encode(indices.data(), width, height, 8, dither, output);
  }
  return SIXEL_FAILED(status) ? std::string() : out;
}

// FitPixels in the area of cells, kept within the largest sixel picture the terminal shows (it
// shows none at all that is larger), centred in the whole area all the same.
PixelFit FitPixelsWithin(int width, int height, int areaWidth, int areaHeight,
                         const TerminalGraphics& graphics) {
  const bool sixel = graphics.kind == GraphicsKind::Sixel;
  const int limitWidth = sixel && graphics.sixelWidth > 0 ? graphics.sixelWidth : areaWidth;
  const int limitHeight = sixel && graphics.sixelHeight > 0 ? graphics.sixelHeight : areaHeight;
  if (limitWidth >= areaWidth && limitHeight >= areaHeight) {
    return FitPixels(width, height, areaWidth, areaHeight);
  }
  PixelFit fit =
      FitPixels(width, height, std::min(areaWidth, limitWidth), std::min(areaHeight, limitHeight));
  fit.left = (areaWidth - fit.width) / 2;
  fit.top = (areaHeight - fit.height) / 2;
  return fit;
}

}  // namespace

// Colours count for picture cells alone; two cells outside the picture are equal whatever colours
// they hold.
bool TerminalPicture::Cell::operator==(const Cell& other) const {
  if (picture != other.picture) return false;
  return !picture || (upper == other.upper && lower == other.lower);
}

// Works in half rows, as each text row shows two pixels, and shrinks but does not enlarge. For 320
// x 200 in 80 columns and 24 rows the limits are 80 x 48; the height decides, giving 76 x 48 at
// column 2, row 0. Sizes that are not positive return the default fit.
PictureFit FitPicture(int width, int height, int columns, int rows) {
  PictureFit fit;
  if (width <= 0 || height <= 0 || columns <= 0 || rows <= 0) return fit;
  const long long maxWidth = columns, maxHeight = 2LL * rows;
  long long shownWidth = width, shownHeight = height;
  if (shownWidth > maxWidth || shownHeight > maxHeight) {
    // The tighter limit decides; the other side shrinks in proportion.
    if (static_cast<long long>(width) * maxHeight >= static_cast<long long>(height) * maxWidth) {
      shownWidth = maxWidth;
      // Keeps a very flat picture visible: 1000 x 1 in 80 columns would otherwise round to height
      // 0.
      shownHeight = std::max(1LL, height * maxWidth / width);
    } else {
      shownHeight = maxHeight;
      shownWidth = std::max(1LL, width * maxHeight / height);
    }
  }
  fit.width = static_cast<int>(shownWidth);
  fit.height = static_cast<int>(shownHeight);
  fit.column = static_cast<int>((columns - shownWidth) / 2);
  // An odd height needs a text row for its last half: 25 half rows take 13 rows.
  fit.row = static_cast<int>((rows - (shownHeight + 1) / 2) / 2);
  return fit;
}

PixelFit FitPixels(int width, int height, int areaWidth, int areaHeight) {
  PixelFit fit;
  if (width <= 0 || height <= 0 || areaWidth <= 0 || areaHeight <= 0) return fit;
  if (width <= areaWidth && height <= areaHeight) {
    const PixelLayout layout = CentreInWholePixels(width, height, areaWidth, areaHeight);
    return {width * layout.scale, height * layout.scale, layout.left, layout.top};
  }
  // Too large for the area: shrunk, the tighter side deciding.
  long long shownWidth = areaWidth, shownHeight = areaHeight;
  if (static_cast<long long>(width) * areaHeight >= static_cast<long long>(height) * areaWidth) {
    shownHeight = std::max(1LL, static_cast<long long>(height) * areaWidth / width);
  } else {
    shownWidth = std::max(1LL, static_cast<long long>(width) * areaHeight / height);
  }
  fit.width = static_cast<int>(shownWidth);
  fit.height = static_cast<int>(shownHeight);
  fit.left = static_cast<int>((areaWidth - shownWidth) / 2);
  fit.top = static_cast<int>((areaHeight - shownHeight) / 2);
  return fit;
}

// The title is taken back only when asked for, since that must match an earlier save on the
// terminal's title stack.
std::string PictureRestore(const TerminalGraphics& graphics, bool terminal) {
  std::string bytes(kPlain);
  if (graphics.kind == GraphicsKind::Kitty) bytes += kKittyDelete;
  if (terminal) bytes += kRestoreTitle;
  return bytes;
}

TerminalPicture::TerminalPicture(int terminal, TerminalGraphics graphics)
    : terminal_(terminal), graphics_(graphics), titled_(isatty(terminal) != 0) {}

// Close does nothing on a picture already closed, so closing by hand beforehand is fine.
TerminalPicture::~TerminalPicture() {
  Close();
}

// Besides returning the size in cells, this refreshes the cell size in graphics_, which DrawPixels
// uses for scaling and placing.
TerminalPicture::Size TerminalPicture::TerminalSize() {
  winsize size{};
  if (ioctl(terminal_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return {kFallbackColumns, kFallbackRows};
  }
  // A new font size comes with a resize too.
  if (graphics_.kind != GraphicsKind::Blocks && size.ws_xpixel >= size.ws_col &&
      size.ws_ypixel >= size.ws_row) {
    graphics_.cellWidth = size.ws_xpixel / size.ws_col;
    graphics_.cellHeight = size.ws_ypixel / size.ws_row;
  }
  return {size.ws_col, size.ws_row};
}

void TerminalPicture::Open(int, int) {
  if (!open_) CountResizes(true);
  // The count is read before the size, so a resize between the two is noticed at the next
  // DrawIfDue.
  sizeAsked_ = resizes.load();
  size_ = TerminalSize();
  open_ = true;
  pending_ = false;
  pixels_.clear();
  width_ = height_ = 0;
  shown_.clear();
  shownPixels_.clear();
  // TerminalSize gives at least one column and row, so an empty size differs from it and the first
  // drawing is a whole one.
  shownSize_ = {};
  lastDraw_ = {};
  // The first frame clears the terminal: it comes with the screen's first drawing once a frame's
  // time has passed, or when the program waits.
  if (titled_) {
    // The old title has to be put aside before ours is written, or ours would be what comes back.
    Write(std::string(kSaveTitle));
    WriteTitle();
  }
}

void TerminalPicture::Close() {
  if (!open_) return;
  CountResizes(false);
  open_ = false;
  pending_ = false;
  pixels_.clear();
  shown_.clear();
  shownPixels_.clear();
  Write(PictureRestore(graphics_, titled_));
}

// Copies the frame and palette, so the caller may reuse its buffer at once. A frame that comes too
// soon waits, and a later one replaces it: of frames at 0, 10 and 20 ms the first is drawn, and
// the next call after 33 ms draws the one from 20 ms.
void TerminalPicture::Present(std::span<const std::uint8_t> pixels, int width, int height,
                              const std::array<PresenterColour, 256>& palette) {
  if (!open_ || width <= 0 || height <= 0) return;
  // The drawing code indexes width x height pixels without further checks, so a shorter buffer is
  // refused here.
  if (pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) return;
  pixels_.assign(pixels.begin(), pixels.end());
  width_ = width;
  height_ = height;
  palette_ = palette;
  pending_ = true;
  DrawIfDue();
}

bool TerminalPicture::Showing() const {
  return open_;
}

// Has no keys to give; it is the chance to draw a frame that Present held back, or to follow a
// resize when no new frame comes.
int TerminalPicture::PollKey() {
  DrawIfDue();
  return kKeyNone;
}

// The text is kept even while closed, and Open then puts it in the title.
void TerminalPicture::SetStatus(std::string_view status) {
  status_ = status;
  if (open_ && titled_) WriteTitle();
}

void TerminalPicture::WriteTitle() {
  std::string title = "\x1b]2;VORLAX";
  if (!status_.empty()) title.append(" \u2014 ").append(status_);
  title += "\x07";
  Write(title);
}

void TerminalPicture::DrawIfDue() {
  if (!open_ || pixels_.empty()) return;
  if (const unsigned count = resizes.load(); count != sizeAsked_) {
    sizeAsked_ = count;  // first: a change while the size is asked is asked about again
    size_ = TerminalSize();
  }
  // A resize alone redraws the kept frame. If the interval has not passed, pending_ stays set and
  // a later call draws.
  if (size_ != shownSize_) pending_ = true;
  if (!pending_ || Clock::now() - lastDraw_ < kFrameInterval) return;
  pending_ = false;
  lastDraw_ = Clock::now();
  // Has to be worked out before shownSize_ is overwritten on the next line.
  const bool whole = size_ != shownSize_;
  shownSize_ = size_;
  if (graphics_.kind == GraphicsKind::Blocks) {
    DrawBlocks(whole || shown_.empty());
  } else {
    DrawPixels(whole || shownPixels_.empty());
  }
}

// Builds the full grid of cells first, then sends those picture cells that differ from shown_,
// which keeps the output small when little moves.
void TerminalPicture::DrawBlocks(bool whole) {
  const Size size = size_;
  const PictureFit fit = FitPicture(width_, height_, size.columns, size.rows);
  const int cellRows = (fit.height + 1) / 2;

  std::vector<Cell> cells(static_cast<std::size_t>(size.columns) * size.rows);
  for (int row = fit.row; row < fit.row + cellRows; ++row) {
    for (int column = fit.column; column < fit.column + fit.width; ++column) {
      Cell& cell = cells[static_cast<std::size_t>(row) * size.columns + column];
      cell.picture = true;
      // Nearest pixel: the source pixel under the centre of each shown one.
      const long long x = (2LL * (column - fit.column) + 1) * width_ / (2LL * fit.width);
      const auto sample = [&](int shownY) {
        if (shownY >= fit.height) return PresenterColour{};  // below an odd last row
        // The result stays inside the picture: for 200 source rows shown as 48, the first samples
        // row 2 and the last row 197.
        const long long y = (2LL * shownY + 1) * height_ / (2LL * fit.height);
        return palette_[pixels_[static_cast<std::size_t>(y * width_ + x)]];
      };
      cell.upper = sample(2 * (row - fit.row));
      cell.lower = sample(2 * (row - fit.row) + 1);
    }
  }

  // Cells are compared by index, which needs grids of equal length. Equal length with another
  // shape, such as 80 x 24 and 24 x 80, is caught by the size comparison in DrawIfDue.
  whole = whole || shown_.size() != cells.size();
  std::string out;
  if (whole) out += kClear;
  bool colourKnown = false;
  PresenterColour upper, lower;
  // No cell has this position, so the first one sent gets a cursor command.
  int cursorRow = -1, cursorColumn = -1;
  for (int row = 0; row < size.rows; ++row) {
    for (int column = 0; column < size.columns; ++column) {
      const std::size_t index = static_cast<std::size_t>(row) * size.columns + column;
      const Cell& cell = cells[index];
      if (!cell.picture || (!whole && cell == shown_[index])) continue;
      // Printing a block moves the cursor one cell right, so neighbours need no command. A new row
      // gets one, so nothing depends on how the terminal wraps at its last column.
      if (row != cursorRow || column != cursorColumn) AppendCursor(out, row, column);
      // The half block paints the upper pixel in the foreground and leaves the lower to the
      // background. Colours are sent when they change, and at the first cell, because the previous
      // drawing ended with a reset.
      if (!colourKnown || cell.upper != upper) AppendColour(out, 38, cell.upper);
      if (!colourKnown || cell.lower != lower) AppendColour(out, 48, cell.lower);
      colourKnown = true;
      upper = cell.upper;
      lower = cell.lower;
      out += kUpperHalfBlock;
      cursorRow = row;
      cursorColumn = column + 1;
    }
  }
  shown_ = std::move(cells);
  if (out.empty()) return;  // nothing changed on the terminal
  out += kPlain;
  Write(out);
}

void TerminalPicture::DrawPixels(bool whole) {
  if (!whole && pixels_ == shownPixels_ && palette_ == shownPalette_) return;
  shownPixels_ = pixels_;
  shownPalette_ = palette_;
  const int cellWidth = graphics_.cellWidth, cellHeight = graphics_.cellHeight;
  // A sixel image that reaches the last row would scroll the terminal up.
  const int rows = graphics_.kind == GraphicsKind::Sixel ? std::max(1, size_.rows - 1) : size_.rows;
  const PixelFit fit =
      FitPixelsWithin(width_, height_, size_.columns * cellWidth, rows * cellHeight, graphics_);
  if (fit.width <= 0 || fit.height <= 0) return;

  // Nearest pixel: the source pixel under the centre of each shown one (a whole factor enlarges
  // each pixel to a square).
  std::vector<std::uint8_t> shown(static_cast<std::size_t>(fit.width) * fit.height);
  std::vector<int> sourceX(static_cast<std::size_t>(fit.width));
  for (int x = 0; x < fit.width; ++x) {
    sourceX[x] = static_cast<int>((2LL * x + 1) * width_ / (2LL * fit.width));
  }
  for (int y = 0; y < fit.height; ++y) {
    const long long sourceY = (2LL * y + 1) * height_ / (2LL * fit.height);
    const std::uint8_t* source = pixels_.data() + sourceY * width_;
    std::uint8_t* row = shown.data() + static_cast<std::size_t>(y) * fit.width;
    for (int x = 0; x < fit.width; ++x) row[x] = source[sourceX[x]];
  }

  std::string out;
  if (whole) out += kClear;
  // Placed in the cell where its first pixel falls; kitty also shifts it within that cell.
  AppendCursor(out, fit.top / cellHeight, fit.left / cellWidth);
  if (graphics_.kind == GraphicsKind::Kitty) {
    std::vector<std::uint8_t> rgb(shown.size() * 3);
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const PresenterColour& c = palette_[shown[i]];
      rgb[3 * i] = c.red;
      rgb[3 * i + 1] = c.green;
      rgb[3 * i + 2] = c.blue;
    }
    out += KittyPicture(rgb, fit.width, fit.height, fit.left % cellWidth, fit.top % cellHeight);
  } else {
    out += SixelPicture(shown, fit.width, fit.height, palette_, graphics_.colourRegisters);
  }
  Write(out);
}

// write may accept only part of the bytes, so the loop goes on from where it stopped; a sequence
// cut in the middle would garble what follows. A signal such as a resize can interrupt it before
// anything is written, and then the same bytes are tried again.
void TerminalPicture::Write(const std::string& bytes) const {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(terminal_, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // the terminal has gone: nothing more to show
    done += static_cast<std::size_t>(written);
  }
}
