#pragma once
// The words of every refusal of a picture too large for what reads it, with the limit it passed.
#include <cstdint>
#include <string>
#include <string_view>

// "NAME is too large: W x H pixels: at most N rows at this width" (N at least 0); `what` may add
// what it is too large for (" for a pattern").
inline std::string TooLargeWords(std::string_view name, std::int64_t width, std::int64_t height,
                                 std::int64_t mostRows, std::string_view what = {}) {
  return std::string(name) + " is too large" + std::string(what) + ": " + std::to_string(width) +
         " x " + std::to_string(height) + " pixels: at most " +
         std::to_string(mostRows < 0 ? 0 : mostRows) + " rows at this width";
}
