#pragma once
// The command line runs the program's own operations in-process. Its console shows nothing and
// makes no sound: it answers each key wait from a list made beforehand, as a user at the keyboard
// would, never presses the stop key, and keeps the text the operation writes.
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/console_backend.h"
#include "platform/presenter.h"

class AnsweringConsole : public ConsoleBackend {
 public:
  // Terminating signals end the operation as Ctrl-Break does while the console exists.
  AnsweringConsole();
  ~AnsweringConsole() override;
  AnsweringConsole(const AnsweringConsole&) = delete;
  AnsweringConsole& operator=(const AnsweringConsole&) = delete;

  // The next key wait gets `key`; `first` runs at that wait before the key is taken.
  void Answer(int key, std::function<void()> first = {});
  void Type(std::string_view text);  // one answer per character, then Enter
  // Called at every poll for the stop key, which the row loops make once per row.
  void OnPoll(std::function<void()> poll) { onPoll_ = std::move(poll); }
  const std::string& Text() const { return text_; }
  // A key wait came that no answer was planned for; it was answered as Ctrl-Break.
  bool Unanswered() const { return unanswered_; }

  int WaitKey(const TextScreen& screen, int timeoutMs) override;
  int PollKey(const TextScreen& screen) override;
  void Idle(const TextScreen&) override {}
  void Refresh(const TextScreen&) override {}
  void Sound(int, int) override {}
  bool BreakPending() override;
  void Finish(const TextScreen&) override {}
  void TextWritten(std::string_view text) override { text_.append(text); }

 private:
  struct PlannedAnswer {
    int key;
    std::function<void()> first;
  };
  std::deque<PlannedAnswer> answers_;
  std::function<void()> onPoll_;
  std::string text_;
  bool unanswered_ = false;
};

// The picture of the graphics device goes nowhere: no window, no terminal.
class NoPicture : public Presenter {
 public:
  void Open(int, int) override {}
  void Close() override {}
  void Present(std::span<const std::uint8_t>, int, int,
               const std::array<PresenterColour, 256>&) override {}
  void WaitFrame() override {}
};

// What a failed command says: one line for standard error, and the exit status.
struct CommandFailure {
  std::string message;
  int code = 1;
};
[[noreturn]] void FailCommand(std::string message, int code = 1);

// The names the program is handed (temporary files among them) as the user gave them.
using UserNames = std::map<std::string, std::string>;

// Runs `work`, which starts the program's part with StartAsFreshProgram, with `console` and no
// picture. The program's own run-time errors and refusals become a CommandFailure that names the
// user's files.
void RunInProgram(AnsweringConsole& console, const UserNames& names,
                  const std::function<void()>& work);
// The records as a fresh program has them, the screen mode SVGA256 and the built-in drivers;
// for the start of `work`.
void StartAsFreshProgram();
