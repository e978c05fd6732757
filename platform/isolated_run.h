#pragma once
// Work that may fail badly (a library over hostile input: a crash, a hang, memory without end)
// done in a child process of its own, with limits on its memory, its processor time and the
// bytes it hands back. The parent gets those bytes, or why there were none. The child shares no
// output with the program (its standard streams are the null device) and dies with it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

struct IsolationLimits {
  // Bytes of address space the child may take beyond what it starts with (the program's own).
  std::uint64_t memory = std::uint64_t{4} << 30;
  int cpuSeconds = 120;
  // Of the clock, for a child that waits rather than computes (a lock a thread of the parent
  // held as it forked): ended all the same.
  int wallSeconds = 300;
  std::size_t resultBytes = std::size_t{1} << 20;
};

// The child's end of the result: bytes appended in place, in memory the parent maps afterwards.
class IsolatedOutput {
 public:
  // Room for `count` more bytes at the end, to be filled; valid until the next Extend. Going
  // beyond the result's limit ends the child (IsolatedEnd::TooMuchOutput).
  std::span<std::byte> Extend(std::size_t count);
  // Appends the bytes.
  void Append(const void* data, std::size_t count);
  // The result cut to its first `size` bytes (at most Size()); the room stays mapped.
  void Truncate(std::size_t size);
  std::size_t Size() const { return size_; }

 private:
  friend struct IsolatedChild;
  IsolatedOutput(int fd, std::size_t limit) : fd_(fd), limit_(limit) {}
  int fd_;
  std::size_t limit_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::byte* map_ = nullptr;
};

// Ends the child as one that went beyond its limits (an allocation the memory limit refused
// that the work caught itself).
[[noreturn]] void EndIsolatedRunBeyondLimits();

enum class IsolatedEnd {
  Done,           // the work returned: its bytes are there
  ExitStatus,     // the child ended with another status (`number`)
  Signal,         // a signal ended the child (`number`)
  BeyondLimits,   // of memory, processor time or the clock
  TooMuchOutput,  // more bytes than the result may have
  Interrupted,    // a terminating signal reached the program: the child was ended
  NotStarted,     // the system would not make the child (`number`: errno)
};

// The bytes the child handed back, mapped read-only; unmapped with the result.
class IsolatedResult {
 public:
  IsolatedResult() = default;
  IsolatedResult(IsolatedEnd end, int number) : end_(end), number_(number) {}
  ~IsolatedResult();
  IsolatedResult(IsolatedResult&& other) noexcept;
  IsolatedResult& operator=(IsolatedResult&& other) noexcept;

  IsolatedEnd End() const { return end_; }
  int Number() const { return number_; }
  std::span<const std::byte> Bytes() const { return {map_, size_}; }

 private:
  friend IsolatedResult RunIsolated(const std::function<void(IsolatedOutput&)>&,
                                    const IsolationLimits&);
  IsolatedEnd end_ = IsolatedEnd::NotStarted;
  int number_ = 0;
  const std::byte* map_ = nullptr;
  std::size_t size_ = 0;
};

// Runs `work` in a child process within `limits` and waits for it. A terminating signal that
// the program catches (platform/signals.h) ends the child at once.
IsolatedResult RunIsolated(const std::function<void(IsolatedOutput&)>& work,
                           const IsolationLimits& limits = {});
