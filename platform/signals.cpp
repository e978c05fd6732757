#include "platform/signals.h"

#include <pthread.h>
#include <signal.h>

#include <array>
#include <cstddef>

namespace {

// The program's three first; a command's take the rest too.
constexpr std::array<int, 5> kEndSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE};
constexpr std::size_t kProgramEndSignals = 3;

volatile sig_atomic_t endSignal = 0;
int catchers = 0;
std::size_t caught = 0;  // how many of kEndSignals the handlers were installed for
std::array<struct sigaction, kEndSignals.size()> previous{};

extern "C" void NoteEndSignal(int number) {
  endSignal = number;
}

}  // namespace

void CatchEndSignals(EndSignals which) {
  if (catchers++ > 0) return;
  endSignal = 0;
  caught = which == EndSignals::Command ? kEndSignals.size() : kProgramEndSignals;
  struct sigaction action {};
  action.sa_handler = NoteEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking read returns, so the signal is seen at once
  for (std::size_t i = 0; i < caught; ++i) {
    sigaction(kEndSignals[i], &action, &previous[i]);
  }
}

void ReleaseEndSignals() {
  if (catchers == 0 || --catchers > 0) return;
  for (std::size_t i = 0; i < caught; ++i) {
    sigaction(kEndSignals[i], &previous[i], nullptr);
  }
}

bool EndSignalArrived() {
  return endSignal != 0;
}

int EndSignalNumber() {
  return endSignal;
}

void LeaveSignalsToTheMainThread() {
  sigset_t set;
  sigfillset(&set);
  for (const int own :
       {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT, SIGXFSZ, SIGPIPE}) {
    sigdelset(&set, own);
  }
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}
