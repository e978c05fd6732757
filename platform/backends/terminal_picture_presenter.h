#pragma once
// The graphics screen inside the terminal when no window can be opened (see terminal_picture.h
// for how it is drawn). It is drawn on a thread of its own, so that encoding and a slow terminal
// hold up nothing but the next frame; the console's text drawing is held meanwhile. Which
// graphics the terminal has is asked of it when the first picture opens.
#include <unistd.h>

#include <functional>
#include <memory>
#include <optional>

#include "platform/backends/terminal_graphics.h"
#include "platform/backends/terminal_picture.h"
#include "platform/backends/window_input.h"
#include "platform/backends/window_thread.h"
#include "platform/console_backend.h"

class TerminalPicturePresenter : public PictureWindow {
 public:
  using Detect = std::function<TerminalGraphics()>;
  // terminal: where the picture is written. detect: asks the terminal for its graphics, once;
  // without it the picture is drawn in half blocks.
  explicit TerminalPicturePresenter(ConsoleBackend& console, int terminal = STDOUT_FILENO,
                                    Detect detect = {});
  ~TerminalPicturePresenter() override;
  TerminalPicturePresenter(const TerminalPicturePresenter&) = delete;
  TerminalPicturePresenter& operator=(const TerminalPicturePresenter&) = delete;

  void Open(int width, int height) override;
  void Close() override;
  void Present(std::span<const std::uint8_t> pixels, int width, int height,
               const std::array<PresenterColour, 256>& palette) override;
  int PollKey() override;
  bool Showing() const override;  // keys come through the console
  void WaitFrame() override;
  void SetStatus(std::string_view status) override;
  // Waits until the terminal has been given everything handed over so far.
  void Flush();

 private:
  ConsoleBackend& console_;
  int terminal_;
  Detect detect_;
  TerminalGraphics graphics_;
  std::unique_ptr<WindowThread> thread_;  // from the first picture on
  bool open_ = false;
};
