#pragma once
// The command line runs the program's own operations in-process, handing them its decisions as
// values. Its console shows nothing and makes no sound, never presses the stop key and keeps the
// text the operation writes; an operation that still waits for a key is a fault of the command.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console_backend.h"
#include "platform/presenter.h"

class CommandConsole : public ConsoleBackend {
 public:
  // Terminating signals (SIGQUIT and SIGPIPE among them) end the operation as Ctrl-Break does
  // while the console exists.
  CommandConsole();
  ~CommandConsole() override;
  CommandConsole(const CommandConsole&) = delete;
  CommandConsole& operator=(const CommandConsole&) = delete;

  const std::string& Text() const { return text_; }
  // The operation waited for a key; the wait was answered as Ctrl-Break.
  bool Waited() const { return waited_; }

  int WaitKey(const TextScreen& screen, int timeoutMs) override;
  int PollKey(const TextScreen& screen) override;
  void Idle(const TextScreen&) override {}
  void Refresh(const TextScreen&) override {}
  void Sound(int, int) override {}
  bool BreakPending() override;
  void Finish(const TextScreen&) override {}
  void TextWritten(std::string_view text) override { text_.append(text); }

 private:
  std::string text_;
  bool waited_ = false;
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
// The status of a command that a terminating signal ended: 128 and the signal's number.
int InterruptedStatus();

// Runs `work`, which starts the program's part with StartAsFreshProgram, with `console` and no
// picture. The program's own run-time errors and refusals become a CommandFailure; files made under
// a temporary name give the output's name in them.
void RunInProgram(CommandConsole& console, const std::function<void()>& work);
// The records as a fresh program has them, the screen mode SVGA256 and the built-in drivers;
// for the start of `work`.
void StartAsFreshProgram();
// The program's random generator seeded with --seed, or from the time of day without it.
void SeedAsAsked(const std::optional<std::uint64_t>& seed);
