#pragma once
// The shapes of the answers a terminal sends to the graphics queries (see terminal_graphics.h):
// the kitty answer (ESC _ G i=31 ... ESC \), the device attributes and the graphics attributes
// (CSI ? ... c, CSI ? ... S) and the cell size (CSI 6 ; height ; width t). No key is sent in
// these shapes, so wherever they are read, however late, they are answers and never keys.
#include <cstddef>
#include <string_view>

enum class AnswerMatch {
  None,     // the bytes start with something else
  Partial,  // the bytes end inside an answer: more of it may come
  Whole,    // the bytes start with a whole answer
};
struct AnswerShape {
  AnswerMatch match = AnswerMatch::None;
  std::size_t length = 0;  // of the whole answer
};
AnswerShape MatchTerminalAnswer(std::string_view bytes);
