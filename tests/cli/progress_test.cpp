// The progress bar: its line, when it tells the time left, its drawing on a terminal (and nothing
// elsewhere); and the colour quantiser's threads, which runs side by side would otherwise share.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/cli_pictures.h"
#include "app/cli_progress.h"
#include "tests/cli/cli_fixture.h"

namespace {

struct LineCase {
  long done, total;
  std::optional<double> secondsLeft;
  const char* line;
};

TEST(ProgressLine, ShowsTheBarTheShareTheRowsAndTheTimeLeftWhereKnown) {
  const LineCase cases[] = {
      {0, 480, std::nullopt, "[..........]   0%  0/480 rows"},
      {240, 480, 12.4, "[#####.....]  50%  240/480 rows  0:12 left"},
      {479, 480, 0.4, "[#########.]  99%  479/480 rows  0:00 left"},
      {1, 4096, 3725.0, "[..........]   0%  1/4096 rows  62:05 left"},
      {480, 480, std::nullopt, "[##########] 100%  480/480 rows"},
      {600, 480, std::nullopt, "[##########] 100%  480/480 rows"},  // more than the total told
      {0, 0, std::nullopt, "[..........]   0%  0/0 rows"},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(ProgressLine(c.done, c.total, c.secondsLeft, 10), c.line);
  }
}

TEST(ProgressLine, APhaseShowsItsWordsInPlaceOfTheRows) {
  EXPECT_EQ(PhaseLine("reading DEPTH.png", 0, 0, 4), "[....] reading DEPTH.png");
  EXPECT_EQ(PhaseLine("writing OUT.png", 480, 480, 4), "[####] writing OUT.png");
  EXPECT_EQ(PhaseLine("writing OUT.png", 120, 480, 4), "[#...] writing OUT.png");
}

// Samples of a run at a steady rate, one every tenth of a second from `from` to `until` tenths.
std::optional<double> SteadyUntil(TimeLeft& left, long total, long rowsPerSecond, int from,
                                  int until) {
  std::optional<double> last;
  for (int tenths = from; tenths <= until; ++tenths) {
    last = left.After(rowsPerSecond * tenths / 10, total, tenths / 10.0);
  }
  return last;
}

TEST(TimeLeft, IsToldOnlyAfterASecondAndATwentiethOfTheRows) {
  // A run that ends at once tells none: its first row is no measure of the rest.
  TimeLeft quick;
  EXPECT_FALSE(quick.After(1, 4096, 0.01));
  EXPECT_FALSE(quick.After(4095, 4096, 0.28));
  // At a steady 100 rows a second: nothing in the first second, then the rows left at that rate.
  TimeLeft steady;
  EXPECT_FALSE(SteadyUntil(steady, 1000, 100, 1, 10));
  const std::optional<double> told = steady.After(120, 1000, 1.2);
  ASSERT_TRUE(told);
  EXPECT_NEAR(*told, 8.8, 1e-6);
  // A slow run: seconds in, but not yet a twentieth done.
  TimeLeft slow;
  EXPECT_FALSE(SteadyUntil(slow, 10000, 100, 1, 49));
  EXPECT_TRUE(slow.After(500, 10000, 5.0));
  // Nothing once every row is done.
  EXPECT_FALSE(slow.After(10000, 10000, 6.0));
}

TEST(TimeLeft, FollowsAChangeOfPaceSmoothly) {
  TimeLeft left;
  SteadyUntil(left, 6000, 100, 1, 30);  // 300 rows, a twentieth
  // Twice the pace from here: the next batch alone would halve the time left.
  const std::optional<double> after = left.After(320, 6000, 3.1);
  ASSERT_TRUE(after);
  const double atTheOldPace = (6000 - 320) / 100.0;
  const double atTheNewPace = (6000 - 320) / 200.0;
  EXPECT_LT(*after, atTheOldPace);
  EXPECT_GT(*after, atTheNewPace + 0.8 * (atTheOldPace - atTheNewPace));
  // Kept up, the new pace takes over.
  double t = 3.1;
  long done = 320;
  std::optional<double> later;
  while (t < 20) {
    t += 0.1;
    done += 20;
    later = left.After(done, 6000, t);
  }
  ASSERT_TRUE(later);
  EXPECT_NEAR(*later, (6000 - done) / 200.0, 0.01 * (6000 - done) / 200.0);
}

// Standard error a pseudo-terminal, or a pipe, while `draw` runs; what was written to it.
std::string DrawnOn(bool terminal, const std::function<void()>& draw) {
  int reader = -1, writer = -1;
  if (terminal) {
    if (openpty(&reader, &writer, nullptr, nullptr, nullptr) != 0) return "no pseudo-terminal";
  } else {
    int ends[2];
    if (pipe(ends) != 0) return "no pipe";
    reader = ends[0];
    writer = ends[1];
  }
  const int saved = dup(STDERR_FILENO);
  dup2(writer, STDERR_FILENO);
  draw();
  dup2(saved, STDERR_FILENO);
  close(saved);
  close(writer);
  std::string drawn;
  char buffer[4096];
  pollfd ready{reader, POLLIN, 0};
  while (poll(&ready, 1, 100) > 0 && (ready.revents & POLLIN) != 0) {
    const ssize_t got = read(reader, buffer, sizeof buffer);
    if (got <= 0) break;
    drawn.append(buffer, static_cast<std::size_t>(got));
  }
  close(reader);
  return drawn;
}

TEST(ProgressBar, DrawsPhasesAndRowsOnATerminalAndTakesItselfOffTheLine) {
  const std::string drawn = DrawnOn(true, [] {
    ProgressBar bar("OUT.png", true);
    bar.Phase("reading DEPTH.png");
    bar.Update(10, 10);
    bar.Phase("writing OUT.png");
  });
  const std::string clear = "\033[K";
  EXPECT_EQ(drawn, "\rOUT.png [..............................] reading DEPTH.png" + clear +
                       "\rOUT.png [##############################] 100%  10/10 rows" + clear +
                       "\rOUT.png [##############################] writing OUT.png" + clear + "\r" +
                       clear);
}

TEST(ProgressBar, DrawsNothingElsewhereOrWhenNotWanted) {
  const auto run = [] {
    ProgressBar bar("OUT.png", true);
    bar.Phase("reading DEPTH.png");
    bar.Update(10, 10);
  };
  EXPECT_EQ(DrawnOn(false, run), "");
  EXPECT_EQ(DrawnOn(true,
                    [] {
                      ProgressBar bar("OUT.png", false);
                      bar.Phase("reading DEPTH.png");
                      bar.Update(10, 10);
                    }),
            "");
}

// The whole program on a terminal: a run over before a second of rows tells no time left (the
// "10:50 left" of a run that took a quarter of a second), and ends at 100 %.
TEST_F(CliTest, AQuickRunTellsNoTimeLeft) {
  if (ShellStatus("command -v script > /dev/null") != 0) GTEST_SKIP() << "no script command";
  const auto start = std::chrono::steady_clock::now();
  const int code = ShellStatus(
      "script -qec " +
      Quoted(Quoted(VORLAX_BINARY) + " hide --algorithm SYMM TORUS.BMP PT1.BMP OUT.BMP") +
      " /dev/null > cli.out 2>&1 < /dev/null");
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::string shown = ReadTextFile("cli.out");
  ASSERT_EQ(code, 0) << shown;
  EXPECT_NE(shown.find("100%  150/150 rows"), std::string::npos) << shown;
  // A slower machine may take longer over the rows: then the time left may be meaningful.
  if (seconds < 1.0) {
    EXPECT_EQ(shown.find("left"), std::string::npos) << shown;
  }
}

// Runs side by side (xargs -P) each reduce their pattern on one OpenMP thread, unless the user's
// OMP_NUM_THREADS says otherwise, which is obeyed; the colours are the same either way. (Counting
// a whole run's threads from outside would count the row threads too, which come and go.)
TEST(Quantiser, RunsOnOneThreadUnlessTheUserSaysOtherwise) {
  using MaxThreads = int (*)();
  using SetThreads = void (*)(int);
  const auto maxThreads = reinterpret_cast<MaxThreads>(dlsym(RTLD_DEFAULT, "omp_get_max_threads"));
  const auto setThreads = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
  if (maxThreads == nullptr || setThreads == nullptr) {
    GTEST_SKIP() << "libimagequant brings no OpenMP runtime here";
  }
  const int width = 256, height = 192;
  std::vector<std::uint32_t> photo(static_cast<std::size_t>(width * height));
  for (std::size_t k = 0; k < photo.size(); ++k) {
    photo[k] = static_cast<std::uint32_t>((k * 2654435761U) & 0xFFFFFF);
  }
  const char* before = std::getenv("OMP_NUM_THREADS");
  const std::string kept = before != nullptr ? before : "";
  std::vector<std::uint8_t> alone, four;
  Palette aloneColours{}, fourColours{};
  unsetenv("OMP_NUM_THREADS");
  setThreads(4);
  QuantiseRgb(photo, width, height, alone, aloneColours);
  EXPECT_EQ(maxThreads(), 1);
  setenv("OMP_NUM_THREADS", "4", 1);
  setThreads(4);
  QuantiseRgb(photo, width, height, four, fourColours);
  EXPECT_EQ(maxThreads(), 4);
  if (before != nullptr) {
    setenv("OMP_NUM_THREADS", kept.c_str(), 1);
  } else {
    unsetenv("OMP_NUM_THREADS");
  }
  EXPECT_EQ(alone, four);
  EXPECT_EQ(aloneColours, fourColours);
}

}  // namespace
