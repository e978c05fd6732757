#include "platform/backends/terminal_answers.h"

namespace {

// Longer than any answer to the queries: bytes past this are no answer of ours.
constexpr std::size_t kLongestAnswer = 256;
constexpr std::string_view kKittyStart = "\x1b_Gi=31";
constexpr std::string_view kStringEnd = "\x1b\\";

AnswerShape Partial() {
  return {AnswerMatch::Partial, 0};
}

// ESC _ G i=31 ..., up to ESC backslash.
AnswerShape MatchKitty(std::string_view bytes) {
  if (bytes.size() <= kKittyStart.size()) {
    return kKittyStart.starts_with(bytes) ? Partial() : AnswerShape{};
  }
  if (!bytes.starts_with(kKittyStart)) return {};
  for (std::size_t at = kKittyStart.size(); at < bytes.size() && at < kLongestAnswer; ++at) {
    if (bytes[at] != '\x1b') continue;
    if (at + 1 == bytes.size()) return Partial();
    return bytes[at + 1] == '\\' ? AnswerShape{AnswerMatch::Whole, at + kStringEnd.size()}
                                 : AnswerShape{};
  }
  return bytes.size() < kLongestAnswer ? Partial() : AnswerShape{};
}

// CSI ? numbers c, CSI ? numbers S, CSI 6 ; numbers t.
AnswerShape MatchControl(std::string_view bytes) {
  if (bytes.size() == 2) return Partial();
  const bool query = bytes[2] == '?';
  std::size_t at = query ? 3 : 2;
  std::size_t numbers = 1;
  for (; at < bytes.size() && at < kLongestAnswer; ++at) {
    const char c = bytes[at];
    if (c == ';') {
      ++numbers;
    } else if (c < '0' || c > '9') {
      break;
    }
  }
  const std::string_view parameters = bytes.substr(query ? 3 : 2, at - (query ? 3 : 2));
  // The cell size starts "6;": nothing else without a question mark is an answer of ours.
  if (!query && !std::string_view("6;").starts_with(parameters.substr(0, 2))) return {};
  if (at == bytes.size()) return at < kLongestAnswer ? Partial() : AnswerShape{};
  const char final = bytes[at];
  const bool whole = query ? (final == 'c' || final == 'S') : (final == 't' && numbers == 3);
  return whole ? AnswerShape{AnswerMatch::Whole, at + 1} : AnswerShape{};
}

}  // namespace

AnswerShape MatchTerminalAnswer(std::string_view bytes) {
  if (bytes.empty() || bytes[0] != '\x1b') return {};
  if (bytes.size() == 1) return Partial();
  if (bytes[1] == '_') return MatchKitty(bytes);
  if (bytes[1] == '[') return MatchControl(bytes);
  return {};
}
