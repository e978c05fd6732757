#pragma once
// The file information report of key I, and the colour map's list.
#include <string>
#include <string_view>

// Where a report goes: a line at a time, and the end of each page.
class ReportSink {
 public:
  virtual void Line(std::string_view text) = 0;
  virtual void PageEnd() = 0;

 protected:
  ~ReportSink() = default;
};

// The text console: each line written there, a key awaited at the end of each page.
class ConsoleReport final : public ReportSink {
 public:
  void Line(std::string_view text) override;
  void PageEnd() override;
};

// The report as text, each line ended by a line feed; pages follow on without a break.
class TextReport final : public ReportSink {
 public:
  void Line(std::string_view text) override;
  void PageEnd() override {}
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

void ReportBmpFile(std::string_view name, ReportSink& sink);
void ReportBmpFile(std::string_view name);  // on the console, the screen cleared first
void ListColorMap();
