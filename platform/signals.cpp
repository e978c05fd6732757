/*
 * Records a terminating signal in a flag that is polled later, and swaps the handlers in and out
 * under a nesting count. The outermost catch saves the earlier handlers, and the release that
 * brings the count back to zero restores them.
 */
#include "platform/signals.h"

#include <pthread.h>
#include <signal.h>

#include <array>
#include <cstddef>

namespace {

constexpr std::array<int, 3> kEndSignals = {SIGTERM, SIGHUP, SIGINT};

volatile sig_atomic_t endSignal = 0;
int catchers = 0;
std::array<struct sigaction, kEndSignals.size()> previous{};

extern "C" void NoteEndSignal(int number) {
  endSignal = number;
}

}  // namespace

void CatchEndSignals() {
  if (catchers++ > 0) return;
  // A signal noted before this outermost call is forgotten; a nested call has returned above and
  // leaves the flag alone.
  endSignal = 0;
  struct sigaction action {};
  action.sa_handler = NoteEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking read returns, so the signal is seen at once
  for (std::size_t i = 0; i < kEndSignals.size(); ++i) {
    sigaction(kEndSignals[i], &action, &previous[i]);
  }
}

void ReleaseEndSignals() {
  if (catchers == 0 || --catchers > 0) return;
  for (std::size_t i = 0; i < kEndSignals.size(); ++i) {
    sigaction(kEndSignals[i], &previous[i], nullptr);
  }
}

bool EndSignalArrived() {
  return endSignal != 0;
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
