#include "platform/backends/terminal_picture_presenter.h"

#include <signal.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kFrameInterval = std::chrono::milliseconds(33);  // about 30 frames a second
constexpr auto kWaitFrame = std::chrono::milliseconds(16);
constexpr int kFallbackColumns = 80, kFallbackRows = 24;
constexpr std::string_view kUpperHalfBlock = "\xE2\x96\x80";  // U+2580
constexpr std::string_view kClear = "\x1b[0m\x1b[2J";
constexpr std::string_view kPlain = "\x1b[0m";

// The terminal's size is asked again only after it may have changed: while a picture is shown
// the resize signal counts the changes. Curses keeps its own handler, called from this one.
std::atomic<unsigned> resizes{0};
struct sigaction cursesResize {};

void CountResize(int signal, siginfo_t* info, void* context) {
  resizes.fetch_add(1, std::memory_order_relaxed);
  if ((cursesResize.sa_flags & SA_SIGINFO) != 0) {
    if (cursesResize.sa_sigaction != nullptr) cursesResize.sa_sigaction(signal, info, context);
  } else if (cursesResize.sa_handler != SIG_DFL && cursesResize.sa_handler != SIG_IGN) {
    cursesResize.sa_handler(signal);
  }
}

void CountResizes(bool count) {
  if (!count) {
    sigaction(SIGWINCH, &cursesResize, nullptr);
    return;
  }
  struct sigaction action {};
  sigaction(SIGWINCH, nullptr, &cursesResize);
  action.sa_sigaction = CountResize;
  action.sa_mask = cursesResize.sa_mask;
  action.sa_flags = SA_SIGINFO | (cursesResize.sa_flags & SA_RESTART);
  sigaction(SIGWINCH, &action, nullptr);
}

bool SameColour(const PresenterColour& a, const PresenterColour& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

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

}  // namespace

bool TerminalPicturePresenter::Cell::operator==(const Cell& other) const {
  if (picture != other.picture) return false;
  return !picture || (SameColour(upper, other.upper) && SameColour(lower, other.lower));
}

PictureFit FitPicture(int width, int height, int columns, int rows) {
  PictureFit fit;
  if (width <= 0 || height <= 0 || columns <= 0 || rows <= 0) return fit;
  const long long maxWidth = columns, maxHeight = 2LL * rows;
  long long shownWidth = width, shownHeight = height;
  if (shownWidth > maxWidth || shownHeight > maxHeight) {
    // The tighter limit decides; the other side shrinks in proportion.
    if (static_cast<long long>(width) * maxHeight >= static_cast<long long>(height) * maxWidth) {
      shownWidth = maxWidth;
      shownHeight = std::max(1LL, height * maxWidth / width);
    } else {
      shownHeight = maxHeight;
      shownWidth = std::max(1LL, width * maxHeight / height);
    }
  }
  fit.width = static_cast<int>(shownWidth);
  fit.height = static_cast<int>(shownHeight);
  fit.column = static_cast<int>((columns - shownWidth) / 2);
  fit.row = static_cast<int>((rows - (shownHeight + 1) / 2) / 2);
  return fit;
}

TerminalPicturePresenter::TerminalPicturePresenter(ConsoleBackend& console, int terminal)
    : console_(console), terminal_(terminal) {}

TerminalPicturePresenter::~TerminalPicturePresenter() {
  if (!open_) return;
  CountResizes(false);
  writer_->Write(std::string(kPlain));
}

TerminalPicturePresenter::Size TerminalPicturePresenter::TerminalSize() const {
  winsize size{};
  if (ioctl(terminal_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return {kFallbackColumns, kFallbackRows};
  }
  return {size.ws_col, size.ws_row};
}

void TerminalPicturePresenter::Open(int, int) {
  if (!writer_) writer_ = std::make_unique<TerminalWriter>(terminal_);
  console_.HoldTextDrawing(true);
  if (!open_) CountResizes(true);
  sizeAsked_ = resizes.load();
  size_ = TerminalSize();
  open_ = true;
  pending_ = false;
  pixels_.clear();
  width_ = height_ = 0;
  shown_.clear();
  shownSize_ = {};
  lastDraw_ = {};
  // The first frame clears the terminal: it comes at once.
}

void TerminalPicturePresenter::Close() {
  if (!open_) return;
  CountResizes(false);
  open_ = false;
  pending_ = false;
  pixels_.clear();
  shown_.clear();
  writer_->Write(std::string(kPlain));
  writer_->Drain();  // the console draws on the terminal next
  console_.HoldTextDrawing(false);
}

void TerminalPicturePresenter::Present(std::span<const std::uint8_t> pixels, int width, int height,
                                       const std::array<PresenterColour, 256>& palette) {
  if (!open_ || width <= 0 || height <= 0) return;
  if (pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) return;
  pixels_.assign(pixels.begin(), pixels.end());
  width_ = width;
  height_ = height;
  palette_ = palette;
  pending_ = true;
  DrawIfDue();
}

bool TerminalPicturePresenter::Showing() const {
  return open_;
}

int TerminalPicturePresenter::PollKey() {
  DrawIfDue();
  return kKeyNone;
}

void TerminalPicturePresenter::WaitFrame() {
  DrawIfDue();
  std::this_thread::sleep_for(kWaitFrame);
}

void TerminalPicturePresenter::DrawIfDue() {
  if (!open_ || pixels_.empty()) return;
  if (const unsigned count = resizes.load(); count != sizeAsked_) {
    sizeAsked_ = count;  // first: a change while the size is asked is asked about again
    size_ = TerminalSize();
  }
  if (size_ != shownSize_) pending_ = true;
  if (pending_ && Clock::now() - lastDraw_ >= kFrameInterval && !writer_->Busy()) Draw();
}

void TerminalPicturePresenter::Flush() {
  if (writer_) writer_->Drain();
}

void TerminalPicturePresenter::Draw() {
  pending_ = false;
  lastDraw_ = Clock::now();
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
        const long long y = (2LL * shownY + 1) * height_ / (2LL * fit.height);
        return palette_[pixels_[static_cast<std::size_t>(y * width_ + x)]];
      };
      cell.upper = sample(2 * (row - fit.row));
      cell.lower = sample(2 * (row - fit.row) + 1);
    }
  }

  const bool whole = size != shownSize_ || shown_.size() != cells.size();
  std::string out;
  if (whole) out += kClear;
  bool colourKnown = false;
  PresenterColour upper, lower;
  int cursorRow = -1, cursorColumn = -1;
  for (int row = 0; row < size.rows; ++row) {
    for (int column = 0; column < size.columns; ++column) {
      const std::size_t index = static_cast<std::size_t>(row) * size.columns + column;
      const Cell& cell = cells[index];
      if (!cell.picture || (!whole && cell == shown_[index])) continue;
      if (row != cursorRow || column != cursorColumn) {
        out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
      }
      if (!colourKnown || !SameColour(cell.upper, upper)) AppendColour(out, 38, cell.upper);
      if (!colourKnown || !SameColour(cell.lower, lower)) AppendColour(out, 48, cell.lower);
      colourKnown = true;
      upper = cell.upper;
      lower = cell.lower;
      out += kUpperHalfBlock;
      cursorRow = row;
      cursorColumn = column + 1;
    }
  }
  shown_ = std::move(cells);
  shownSize_ = size;
  if (out.empty()) return;  // nothing changed on the terminal
  out += kPlain;
  writer_->Write(std::move(out));
}
