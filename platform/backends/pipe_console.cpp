#include "platform/backends/pipe_console.h"

#include <string>

#include "platform/backends/tone.h"
#include "platform/key_codes.h"
#include "platform/signals.h"

PipeConsole::PipeConsole(std::FILE* keys, std::FILE* transcript)
    : keys_(keys), transcript_(transcript) {
  CatchEndSignals();
}

PipeConsole::~PipeConsole() {
  ReleaseEndSignals();
}

bool PipeConsole::BreakPending() {
  return EndSignalArrived();
}

int PipeConsole::TakeByte() {
  idled_ = false;
  // A signal interrupts the wait (the handlers do not restart it) and ends as Ctrl-Break does.
  const int byte = EndSignalArrived() ? EOF : std::fgetc(keys_);
  if (byte == EOF) return kKeyBreak;       // the script is over: end as Ctrl-Break does, never hang
  return byte == '\n' ? kKeyEnter : byte;  // a line end in the script is Enter
}

int PipeConsole::WaitKey(const TextScreen& screen, int) {
  WriteScreen(screen);
  return TakeByte();
}

// TakeByte clears idled_, so one Idle call allows one byte at most.
int PipeConsole::PollKey(const TextScreen&) {
  return idled_ ? TakeByte() : kKeyNone;
}

void PipeConsole::Sound(int hz, int ms) {
  PlayTone(hz, ms);
}

void PipeConsole::Finish(const TextScreen& screen) {
  WriteScreen(screen);
}

void PipeConsole::WriteScreen(const TextScreen& screen) {
  // written_ lets the first screen through even if its version equals the initial writtenVersion_
  // of 0.
  if (transcript_ == nullptr || (written_ && screen.version == writtenVersion_)) return;
  WriteScreenTranscript(transcript_, screen);
  written_ = true;
  writtenVersion_ = screen.version;
}

void WriteScreenTranscript(std::FILE* out, const TextScreen& screen) {
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    std::string line;
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      line.push_back(screen.At(column, row).character);
    }
    // On a blank row the search gives npos, and adding 1 wraps to 0, so the whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    std::fputs(line.c_str(), out);
    std::fputc('\n', out);
  }
  std::fputs("\f\n", out);
  std::fflush(out);
}
