#pragma once
// The decisions an operation's dialogs ask the user for, given instead by a caller that knows them
// already (the command line). Each left as it is, the dialog asks as it always has.
#include <functional>

#include "display/palette.h"

// The video mode of the next graphics screen: asked in the menu, the menu's own proposal taken
// without asking, or a mode given.
struct VideoModeAnswer {
  enum class Kind { Ask, Proposal, Mode };
  Kind kind = Kind::Ask;
  int mode = 0;  // Mode: 0 .. kVideoModeCount - 1
};

// Colours chosen for the picture where the palette keys would run.
using ChosenColours = std::function<void(const ColouredPicture&)>;

struct DialogAnswers {
  VideoModeAnswer videoMode;
  ChosenColours colours;  // empty: the palette keys
  bool pauses = true;     // false: a screen shown for the user to look at waits for no key
};
