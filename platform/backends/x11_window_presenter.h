#pragma once
// Shows the framebuffer in a window of an X11 display through Xlib, scaled by a whole factor, and
// reads the keys typed in it with the console's key codes. Xlib is a handful of small libraries
// that reach the display in a millisecond or two, where SDL loads fifty and takes tens of
// milliseconds beside the program's first hide. A display whose pixels are not 24-bit true
// colour is left to SDL. Part of a desktop module of its own; all its calls come from one thread,
// the window's own.
#include <memory>
#include <string>

#include "platform/backends/desktop_window.h"

class X11WindowPresenter : public DesktopWindow {
 public:
  struct Connection;  // the display, and what the presenter keeps of it

  // Nothing where no display can be reached or its pixels are of another kind.
  static std::unique_ptr<X11WindowPresenter> Create();
  explicit X11WindowPresenter(std::unique_ptr<Connection> connection);  // through Create
  ~X11WindowPresenter() override;
  X11WindowPresenter(const X11WindowPresenter&) = delete;
  X11WindowPresenter& operator=(const X11WindowPresenter&) = delete;

  void Open(int width, int height) override;
  void Close() override;
  bool Showing() const override;

 private:
  void TakeEvents() override;
  void ShowTitle(const std::string& title) override;
  void Draw(int first, int end, bool newColours) override;
  void Reopen(int width, int height);  // a screen of this size in the window already open
  void LayOut();                       // the picture placed on the window as it now is
  void Paint(int first, int end);      // the window's rows first .. end - 1, from the frame shown
  void ToggleFullScreen();

  std::unique_ptr<Connection> x_;
  bool fullScreen_ = false;  // F11 or Alt+Enter; kept for the screens that follow
};
