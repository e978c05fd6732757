/*
 * Runs small callbacks in a child process through RunIsolated and checks what the parent gets
 * back. A callback writes into an IsolatedOutput, by Append or by filling the room Extend returns,
 * and the parent reads those bytes from the IsolatedResult once End() says Done. The other cases
 * make the child fault, exit, throw, overrun a limit or wait while a signal arrives, and check
 * which ending is told. Limits are set per call in IsolationLimits, so each case tightens just the
 * one it is about.
 */
#include "platform/isolated_run.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/signals.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
// GCC defines this macro, while Clang answers through __has_feature. That call sits in a nested
// #if because a compiler without it could not parse it.
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// Builds the string from pointer and length, as the child's bytes carry no terminating NUL.
std::string TextOf(const IsolatedResult& result) {
  const std::span<const std::byte> bytes = result.Bytes();
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

TEST(IsolatedRun, HandsBackWhatTheChildWrote) {
  const IsolatedResult result = RunIsolated([](IsolatedOutput& out) {
    out.Append("made ", 5);
    std::memcpy(out.Extend(8).data(), "in child", 8);
  });
  ASSERT_EQ(result.End(), IsolatedEnd::Done);
  EXPECT_EQ(TextOf(result), "made in child");
}

TEST(IsolatedRun, HandsBackResultsLargerThanItsFirstMapping) {
  // Several growths of the child's mapping, each byte where it was written.
  constexpr std::size_t kSize = (std::size_t{3} << 20) + 5;
  IsolationLimits limits;
  limits.resultBytes = kSize;
  const IsolatedResult result = RunIsolated(
      [](IsolatedOutput& out) {
        for (std::size_t at = 0; at < kSize; at += 1000) {
          // The size is no multiple of 1000: 3145733 bytes leave a last piece of 733.
          const std::size_t count = std::min<std::size_t>(1000, kSize - at);
          const std::span<std::byte> room = out.Extend(count);
          // The pattern repeats every 251 bytes, which divides neither 1000 nor 4096, so a piece
          // or page put in the wrong place shows: byte 1000 holds 247, not 0.
          for (std::size_t k = 0; k < count; ++k) room[k] = std::byte((at + k) % 251);
        }
      },
      limits);
  ASSERT_EQ(result.End(), IsolatedEnd::Done);
  ASSERT_EQ(result.Bytes().size(), kSize);
  for (std::size_t k = 0; k < kSize; k += 4093) {
    ASSERT_EQ(result.Bytes()[k], std::byte(k % 251)) << k;
  }
}

TEST(IsolatedRun, NothingWrittenIsAnEmptyResult) {
  const IsolatedResult result = RunIsolated([](IsolatedOutput&) {});
  ASSERT_EQ(result.End(), IsolatedEnd::Done);
  EXPECT_TRUE(result.Bytes().empty());
}

TEST(IsolatedRun, TellsHowTheChildFailed) {
  const IsolatedResult fault = RunIsolated([](IsolatedOutput& out) {
    out.Append("partial", 7);
    raise(SIGSEGV);
  });
  EXPECT_EQ(fault.End(), IsolatedEnd::Signal);
  EXPECT_EQ(fault.Number(), SIGSEGV);
  // The seven bytes appended before the fault are not handed over.
  EXPECT_TRUE(fault.Bytes().empty());

  const IsolatedResult status = RunIsolated([](IsolatedOutput&) { _exit(7); });
  EXPECT_EQ(status.End(), IsolatedEnd::ExitStatus);
  EXPECT_EQ(status.Number(), 7);

  // The exception stays in the child; the parent sees an exit status and nothing is thrown here.
  const IsolatedResult thrown =
      RunIsolated([](IsolatedOutput&) { throw std::runtime_error("escaped"); });
  EXPECT_EQ(thrown.End(), IsolatedEnd::ExitStatus);
}

TEST(IsolatedRun, EndsAChildBeyondItsProcessorTime) {
  IsolationLimits limits;
  limits.cpuSeconds = 1;
  const IsolatedResult result = RunIsolated(
      [](IsolatedOutput&) {
        // Volatile keeps the compiler from dropping the endless loop, which has to burn processor
        // time.
        volatile unsigned long spin = 0;
        for (;;) spin = spin + 1;
      },
      limits);
  EXPECT_EQ(result.End(), IsolatedEnd::BeyondLimits);
}

TEST(IsolatedRun, EndsAChildThatWaitsBeyondItsTime) {
  IsolationLimits limits;
  limits.wallSeconds = 1;
  const IsolatedResult result = RunIsolated(
      [](IsolatedOutput&) {
        // A sleeping child uses almost no processor time, so the wall clock has to end it.
        for (;;) pause();
      },
      limits);
  EXPECT_EQ(result.End(), IsolatedEnd::BeyondLimits);
}

TEST(IsolatedRun, EndsAChildBeyondItsMemory) {
  IsolationLimits limits;
  limits.memory = std::uint64_t{256} << 20;
  const IsolatedResult result = RunIsolated(
      [](IsolatedOutput& out) {
        // Asks for 1 GiB where 256 MiB are allowed.
        std::vector<char> huge(std::size_t{1} << 30, 1);
        out.Append(huge.data(), 1);
      },
      limits);
  // The limit counts from the address space the child starts with, so it holds under the
  // sanitizer too, whose allocator then ends the child its own way.
  if (kAddressSanitizer) {
    EXPECT_NE(result.End(), IsolatedEnd::Done);
  } else {
    EXPECT_EQ(result.End(), IsolatedEnd::BeyondLimits);
  }

  // The same ending, told by the child itself with no limit reached.
  const IsolatedResult caught = RunIsolated([](IsolatedOutput&) { EndIsolatedRunBeyondLimits(); });
  EXPECT_EQ(caught.End(), IsolatedEnd::BeyondLimits);
}

TEST(IsolatedRun, RefusesMoreBytesThanAllowed) {
  IsolationLimits limits;
  // The limit is inclusive: 16 bytes pass, and a 17th loses the whole result.
  limits.resultBytes = 16;
  const IsolatedResult exact =
      RunIsolated([](IsolatedOutput& out) { out.Append("0123456789abcdef", 16); }, limits);
  EXPECT_EQ(exact.End(), IsolatedEnd::Done);
  const IsolatedResult beyond = RunIsolated(
      [](IsolatedOutput& out) {
        out.Append("0123456789abcdef", 16);
        out.Append("!", 1);
      },
      limits);
  EXPECT_EQ(beyond.End(), IsolatedEnd::TooMuchOutput);
  EXPECT_TRUE(beyond.Bytes().empty());
}

TEST(IsolatedRun, ATerminatingSignalEndsTheChild) {
  // Must come before the run: the child sends SIGTERM to this test process, which would die of it
  // by default.
  CatchEndSignals();
  const IsolatedResult result = RunIsolated([](IsolatedOutput&) {
    kill(getppid(), SIGTERM);
    for (;;) pause();
  });
  ReleaseEndSignals();
  EXPECT_EQ(result.End(), IsolatedEnd::Interrupted);
  // The next tests start without the signal noted.
  CatchEndSignals();
  ReleaseEndSignals();
}

}  // namespace
