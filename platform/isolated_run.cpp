#include "platform/isolated_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "platform/signals.h"

namespace {

// The child's own ways out beside a normal end (0).
constexpr int kTooMuchOutput = 120;
constexpr int kBeyondLimits = 121;
constexpr int kSetUpFailed = 122;
constexpr int kEscapedException = 123;

constexpr std::size_t kFirstCapacity = std::size_t{64} << 10;

std::size_t PageRounded(std::size_t bytes) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) / page * page;
}

// The address space the process has now: the child's memory limit counts from it, so that a
// sanitizer's reserved shadow memory is not taken for the child's own.
std::uint64_t AddressSpaceNow() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  unsigned long long pages = 0;
  if (std::fscanf(statm, "%llu", &pages) != 1) pages = 0;
  std::fclose(statm);
  return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// Default handling of every signal, none blocked: the program's handlers only note a signal for
// a main loop the child does not have.
void DefaultSignals() {
  for (int number = 1; number < NSIG; ++number) {
    if (number == SIGKILL || number == SIGSTOP) continue;
    struct sigaction action {};
    if (sigaction(number, nullptr, &action) != 0) continue;
    if (action.sa_handler == SIG_IGN && number != SIGPIPE) continue;
    action = {};
    action.sa_handler = SIG_DFL;
    sigaction(number, &action, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

bool NullStreams() {
  const int null = open("/dev/null", O_RDWR);
  if (null < 0) return false;
  for (int stream = 0; stream < 3; ++stream) {
    if (dup2(null, stream) < 0) return false;
  }
  if (null > 2) close(null);
  return true;
}

bool Limit(int resource, rlim_t soft, rlim_t hard) {
  const struct rlimit limit { soft, hard };
  return setrlimit(resource, &limit) == 0;
}

// Waits for the child; a terminating signal the program caught ends it first.
int WaitFor(pid_t child, bool& interrupted) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
    if (EndSignalArrived() && !interrupted) {
      kill(child, SIGKILL);
      interrupted = true;
    }
  }
  // Ctrl-C reaches the child too: its end by that signal is the program's interruption.
  if (WIFSIGNALED(status) && EndSignalArrived()) interrupted = true;
  return status;
}

// Children whose work is whole but whose end (the freeing of their memory, which takes a while
// for a large model) was not waited for; reaped by later runs.
std::vector<pid_t> ending;

void ReapEnded() {
  std::erase_if(ending, [](pid_t child) {
    int status = 0;
    return waitpid(child, &status, WNOHANG) != 0;
  });
}

// Waits for the child's word that its work is whole: true once it came; false where the child
// ended without it (or a terminating signal the program caught ended the child first).
bool WaitForWord(int word, pid_t child, bool& interrupted) {
  char byte = 0;
  for (;;) {
    const ssize_t got = read(word, &byte, 1);
    if (got == 1) return true;
    if (got == 0 || errno != EINTR) return false;
    if (EndSignalArrived()) {
      kill(child, SIGKILL);
      interrupted = true;
      return false;
    }
  }
}

}  // namespace

struct IsolatedChild {
  [[noreturn]] static void Run(const std::function<void(IsolatedOutput&)>& work, int fd, int word,
                               pid_t parent, const IsolationLimits& limits,
                               std::uint64_t addressSpace) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(kSetUpFailed);  // the parent is gone already
    DefaultSignals();
    const auto seconds = static_cast<rlim_t>(limits.cpuSeconds);
    if (!NullStreams() || !Limit(RLIMIT_CPU, seconds, seconds + 1) ||
        !Limit(RLIMIT_AS, addressSpace + limits.memory, addressSpace + limits.memory) ||
        !Limit(RLIMIT_CORE, 0, 0)) {
      _exit(kSetUpFailed);
    }
    alarm(static_cast<unsigned>(limits.wallSeconds));
    IsolatedOutput output(fd, limits.resultBytes);
    try {
      work(output);
    } catch (const std::bad_alloc&) {
      _exit(kBeyondLimits);
    } catch (...) {
      _exit(kEscapedException);
    }
    if (ftruncate(fd, static_cast<off_t>(output.size_)) != 0) _exit(kSetUpFailed);
    // The parent goes on at this word, without waiting for the end of this process.
    const char whole = 1;
    if (write(word, &whole, 1) != 1) _exit(kSetUpFailed);
    _exit(0);
  }
};

std::span<std::byte> IsolatedOutput::Extend(std::size_t count) {
  if (count > limit_ - size_) _exit(kTooMuchOutput);
  if (size_ + count > capacity_) {
    std::size_t wanted = std::max({size_ + count, 2 * capacity_, kFirstCapacity});
    wanted = PageRounded(std::min(wanted, limit_));
    if (ftruncate(fd_, static_cast<off_t>(wanted)) != 0) _exit(kBeyondLimits);
    void* map = map_ == nullptr ? mmap(nullptr, wanted, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0)
                                : mremap(map_, capacity_, wanted, MREMAP_MAYMOVE);
    if (map == MAP_FAILED) _exit(kBeyondLimits);
    // The pages are made as they are written: a large reply is written on every core, whose
    // faults then come side by side (made at once here, they took one core 26 ms for 36 MB).
    map_ = static_cast<std::byte*>(map);
    capacity_ = wanted;
  }
  const std::span<std::byte> room(map_ + size_, count);
  size_ += count;
  return room;
}

void IsolatedOutput::Truncate(std::size_t size) {
  size_ = std::min(size, size_);
}

void IsolatedOutput::Append(const void* data, std::size_t count) {
  if (count == 0) return;
  std::memcpy(Extend(count).data(), data, count);
}

void EndIsolatedRunBeyondLimits() {
  _exit(kBeyondLimits);
}

IsolatedResult::~IsolatedResult() {
  if (map_ != nullptr) munmap(const_cast<std::byte*>(map_), size_);
}

IsolatedResult::IsolatedResult(IsolatedResult&& other) noexcept
    : end_(other.end_),
      number_(other.number_),
      map_(std::exchange(other.map_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

IsolatedResult& IsolatedResult::operator=(IsolatedResult&& other) noexcept {
  IsolatedResult moved(std::move(other));
  std::swap(end_, moved.end_);
  std::swap(number_, moved.number_);
  std::swap(map_, moved.map_);
  std::swap(size_, moved.size_);
  return *this;
}

IsolatedResult RunIsolated(const std::function<void(IsolatedOutput&)>& work,
                           const IsolationLimits& limits) {
  ReapEnded();
  const int fd = memfd_create("isolated_run", MFD_CLOEXEC);
  if (fd < 0) return {IsolatedEnd::NotStarted, errno};
  int word[2];
  if (pipe2(word, O_CLOEXEC) != 0) {
    const int error = errno;
    close(fd);
    return {IsolatedEnd::NotStarted, error};
  }
  const std::uint64_t addressSpace = AddressSpaceNow();
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child < 0) {
    const int error = errno;
    close(fd);
    close(word[0]);
    close(word[1]);
    return {IsolatedEnd::NotStarted, error};
  }
  if (child == 0) {
    close(word[0]);
    IsolatedChild::Run(work, fd, word[1], parent, limits, addressSpace);
  }
  close(word[1]);

  // The bytes of a child whose work is whole; their size is outside input like they are.
  const auto mapped = [fd, &limits]() -> IsolatedResult {
    struct stat file {};
    if (fstat(fd, &file) != 0 || file.st_size < 0) return {IsolatedEnd::NotStarted, errno};
    if (static_cast<std::uint64_t>(file.st_size) > limits.resultBytes) {
      return {IsolatedEnd::TooMuchOutput, 0};
    }
    IsolatedResult result{IsolatedEnd::Done, 0};
    const auto size = static_cast<std::size_t>(file.st_size);
    if (size == 0) return result;
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (map == MAP_FAILED) return {IsolatedEnd::NotStarted, errno};
    result.map_ = static_cast<const std::byte*>(map);
    result.size_ = size;
    return result;
  };
  bool interrupted = false;
  const bool whole = WaitForWord(word[0], child, interrupted);
  close(word[0]);
  int status = 0;
  if (whole) {
    ending.push_back(child);
  } else {
    status = WaitFor(child, interrupted);
  }
  IsolatedResult result;
  if (interrupted) {
    result = {IsolatedEnd::Interrupted, 0};
  } else if (whole) {
    result = mapped();
  } else if (status < 0) {
    result = {IsolatedEnd::NotStarted, errno};
  } else if (WIFSIGNALED(status)) {
    const int number = WTERMSIG(status);
    const bool limit = number == SIGXCPU || number == SIGALRM;
    result = {limit ? IsolatedEnd::BeyondLimits : IsolatedEnd::Signal, number};
  } else if (WEXITSTATUS(status) == kTooMuchOutput) {
    result = {IsolatedEnd::TooMuchOutput, 0};
  } else if (WEXITSTATUS(status) == kBeyondLimits) {
    result = {IsolatedEnd::BeyondLimits, 0};
  } else if (WEXITSTATUS(status) != 0) {
    result = {IsolatedEnd::ExitStatus, WEXITSTATUS(status)};
  } else {
    result = {IsolatedEnd::ExitStatus, kSetUpFailed};  // ended well without its word
  }
  close(fd);
  return result;
}
