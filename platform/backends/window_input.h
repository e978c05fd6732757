#pragma once
// What a picture backend gives the console besides the picture: the keys typed in its window,
// and the need to be looked at often while a picture is shown (to take the window's events, or
// to draw a frame that its pace held back).
#include "platform/presenter.h"

class WindowInput {
 public:
  virtual ~WindowInput() = default;
  virtual int PollKey() = 0;         // a console key code, or kKeyNone
  virtual bool Showing() const = 0;  // a picture is open
  // The program waits (for a key, a beep's time or a frame's): time for work held back until it
  // does.
  virtual void ProgramWaits() {}
};

// A picture backend with keys of its own: a desktop window, or the picture in the terminal.
class PictureWindow : public Presenter, public WindowInput {
 public:
  // Whether a screen just opened is better shown a frame's time later, with what has been drawn
  // by then, than at once: where each whole frame is costly (a new surface made and sent).
  virtual bool FirstFrameWaits() const { return false; }
};
