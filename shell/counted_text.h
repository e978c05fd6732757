#pragma once
// A counted string with a fixed maximum length: a longer value is cut when it is assigned. A table
// of names that such a string holds asserts Holds on each, so that none is cut unseen.
#include <cstddef>
#include <string>
#include <string_view>

template <std::size_t N>
class CountedText {
 public:
  CountedText() = default;
  CountedText(std::string_view text) { Assign(text); }  // NOLINT: reads like the Pascal string
  CountedText& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }
  operator std::string_view() const { return text_; }  // NOLINT
  const std::string& str() const { return text_; }
  bool empty() const { return text_.empty(); }
  std::size_t size() const { return text_.size(); }
  static constexpr std::size_t kMaxLength = N;
  static constexpr bool Holds(std::string_view text) { return text.size() <= N; }
  friend bool operator==(const CountedText& a, std::string_view b) { return a.text_ == b; }

 private:
  void Assign(std::string_view text) { text_.assign(text.substr(0, N)); }
  std::string text_;
};
