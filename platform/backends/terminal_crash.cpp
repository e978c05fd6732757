#include "platform/backends/terminal_crash.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>

namespace {

constexpr std::array<int, 5> kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kMaxResetBytes = 512;
// Room for the handler's few calls; SIGSTKSZ is no longer a constant in every C library.
constexpr std::size_t kSignalStackBytes = 64 * 1024;

struct CrashReset {
  std::array<char, kMaxResetBytes> bytes{};
  std::size_t size = 0;
};

// Two: a new reset is written into the one that is not armed, then armed in one store, so the
// handler never reads one half written.
std::array<CrashReset, 2> resets;
std::atomic<const CrashReset*> armed{nullptr};
static_assert(std::atomic<const CrashReset*>::is_always_lock_free, "read by a signal handler");

bool catching = false;
int terminalFd = -1;
bool modesKnown = false;
termios terminalModes{};
std::array<struct sigaction, kCrashSignals.size()> previous{};
std::array<bool, kCrashSignals.size()> caught{};

alignas(16) std::array<std::byte, kSignalStackBytes> signalStack;
bool ownStack = false;  // false: the thread had a signal stack already (a sanitizer's), kept
stack_t previousStack{};

// Only what a signal handler may call: write, tcsetattr, sigaction, raise.
void WriteAll(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(terminalFd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

extern "C" void RestoreTerminalThenCrash(int number) {
  // Taken: a crash on a second thread at the same time writes nothing more.
  if (const CrashReset* reset = armed.exchange(nullptr)) {
    WriteAll(reset->bytes.data(), reset->size);
    if (modesKnown) tcsetattr(terminalFd, TCSANOW, &terminalModes);
  }
  // The action there was before (the default: the exit status and the core dump a crash has),
  // for the same signal again; blocked while this handler runs, it arrives as it returns.
  for (std::size_t i = 0; i < kCrashSignals.size(); ++i) {
    if (kCrashSignals[i] == number) sigaction(number, &previous[i], nullptr);
  }
  raise(number);
}

void UseSignalStack() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0) return;
  stack_t own{};
  own.ss_sp = signalStack.data();
  own.ss_size = signalStack.size();
  ownStack = sigaltstack(&own, &previousStack) == 0;
}

}  // namespace

void CatchCrashSignals(int fd) {
  if (catching) return;
  catching = true;
  terminalFd = fd;
  modesKnown = tcgetattr(fd, &terminalModes) == 0;
  UseSignalStack();
  struct sigaction action {};
  action.sa_handler = RestoreTerminalThenCrash;
  sigemptyset(&action.sa_mask);
  for (const int number : kCrashSignals) sigaddset(&action.sa_mask, number);
  action.sa_flags = SA_ONSTACK;
  for (std::size_t i = 0; i < kCrashSignals.size(); ++i) {
    caught[i] = false;
    if (sigaction(kCrashSignals[i], nullptr, &previous[i]) != 0) continue;
    if (previous[i].sa_handler == SIG_IGN) continue;
    caught[i] = sigaction(kCrashSignals[i], &action, nullptr) == 0;
  }
}

void ReleaseCrashSignals() {
  if (!catching) return;
  catching = false;
  DisarmCrashRestore();
  for (std::size_t i = 0; i < kCrashSignals.size(); ++i) {
    if (caught[i]) sigaction(kCrashSignals[i], &previous[i], nullptr);
  }
  if (ownStack) sigaltstack(&previousStack, nullptr);
  ownStack = false;
}

void ArmCrashRestore(std::string_view bytes) {
  CrashReset& next = armed.load() == resets.data() ? resets[1] : resets[0];
  next.size = std::min(bytes.size(), kMaxResetBytes);
  std::copy_n(bytes.data(), next.size, next.bytes.data());
  armed.store(&next);
}

void DisarmCrashRestore() {
  armed.store(nullptr);
}
