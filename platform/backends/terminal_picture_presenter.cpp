/*
 * Passes picture calls on to a TerminalPicture that lives on a WindowThread, made at the first
 * Open and kept across Close until destruction. While open, the console's text drawing is held and
 * a restore string is registered. Close undoes both, but only after the queued work has run.
 */
#include "platform/backends/terminal_picture_presenter.h"

#include <chrono>
#include <thread>

#include "platform/backends/terminal_console.h"

namespace {

constexpr auto kWaitFrame = std::chrono::milliseconds(16);

}  // namespace

TerminalPicturePresenter::TerminalPicturePresenter(ConsoleBackend& console, int terminal,
                                                   Detect detect)
    : console_(console), terminal_(terminal), detect_(std::move(detect)) {}

TerminalPicturePresenter::~TerminalPicturePresenter() {
  if (open_) thread_->Close();
  // Destroying the WindowThread runs the commands still queued, the Close above among them, and
  // joins before the restore string is cleared.
  thread_.reset();  // after everything handed over is drawn
  if (open_) SetTerminalRestore({});
}

void TerminalPicturePresenter::Open(int width, int height) {
  if (!thread_) {
    // Asked while the console reads no keys; the answers would be taken for keys.
    if (detect_) graphics_ = detect_();
    thread_ = std::make_unique<WindowThread>(
        [terminal = terminal_, graphics = graphics_] {
          return std::make_unique<TerminalPicture>(terminal, graphics);
        },
        nullptr);
  }
  console_.HoldTextDrawing(true);
  // A second Open without a Close between keeps the string already registered.
  if (!open_) SetTerminalRestore(PictureRestore(graphics_, isatty(terminal_) != 0));
  open_ = true;
  thread_->Open(width, height);
}

void TerminalPicturePresenter::Close() {
  if (!open_) return;
  open_ = false;
  thread_->Close();
  // The Close above is only queued, so text drawing must not resume until the thread has run it.
  Flush();  // the console draws on the terminal next
  SetTerminalRestore({});
  console_.HoldTextDrawing(false);
}

void TerminalPicturePresenter::Present(std::span<const std::uint8_t> pixels, int width, int height,
                                       const std::array<PresenterColour, 256>& palette) {
  if (open_) thread_->Present(pixels, width, height, palette);
}

int TerminalPicturePresenter::PollKey() {
  return kKeyNone;
}

bool TerminalPicturePresenter::Showing() const {
  return open_;
}

void TerminalPicturePresenter::WaitFrame() {
  std::this_thread::sleep_for(kWaitFrame);
}

void TerminalPicturePresenter::SetStatus(std::string_view status) {
  if (thread_) thread_->SetStatus(status);
}

void TerminalPicturePresenter::Flush() {
  // Tasks run in queue order and RunTask blocks for the result, so an empty task marks that all
  // earlier commands have run.
  if (thread_) thread_->RunTask([] { return true; });
}
