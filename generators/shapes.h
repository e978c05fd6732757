#pragma once
#include <optional>
#include <string>

// The shape of the shape menu's key and the message shape's line, each asked for where not given.
struct ShapeAnswers {
  std::optional<char> key;  // as the menu takes it, in upper case
  std::optional<std::string> message;
};
void DrawDepthShape(const ShapeAnswers& answers = {});
