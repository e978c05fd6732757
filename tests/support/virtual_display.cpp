/*
 * Starts an Xvfb process and learns its display number through a pipe, whose write end the server
 * inherits. Start returns once that number has arrived, or with a reason, and the destructor ends
 * and reaps the process, also after a start that timed out.
 */
#include "tests/support/virtual_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "tests/support/shell_commands.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

VirtualDisplay::~VirtualDisplay() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  // waitpid gives 0 while the server still runs and reaps it once it has ended; after 5 seconds
  // SIGKILL makes sure the blocking wait returns.
  while (waitpid(pid_, nullptr, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string VirtualDisplay::Start(const std::filesystem::path& log,
                                  const std::vector<std::string>& options) {
  int ready[2];
  if (pipe(ready) != 0) return "no pipe";
  // The child inherits the descriptor under the same number, so it can be passed as a word.
  const std::string fd = std::to_string(ready[1]);
  const std::string screen =
      std::to_string(kVirtualDesktopWidth) + "x" + std::to_string(kVirtualDesktopHeight) + "x24";
  // -br: a black desktop, so that the window is what is not black.
  std::vector<std::string> words = {"Xvfb", "-displayfd", fd,          "-screen", "0",
                                    screen, "-br",        "-nolisten", "tcp"};
  words.insert(words.end(), options.begin(), options.end());
  std::vector<char*> argv;
  // argv points into the strings of words, which must not change or grow from here until the
  // spawn.
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, ready[0]);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's copy closed, a server that dies early ends the pipe, and read returns 0
  // instead of leaving the loop to wait out its 20 seconds.
  close(ready[1]);
  if (spawned != 0) {
    pid_ = 0;
    close(ready[0]);
    return "Xvfb could not be started";
  }
  // The server writes its display number once it listens.
  std::string number;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
    pollfd wait{ready[0], POLLIN, 0};
    // Short polls, so the deadline is looked at about every 100 ms even when nothing arrives.
    if (poll(&wait, 1, 100) <= 0) continue;
    char buffer[16];
    const ssize_t got = read(ready[0], buffer, sizeof buffer);
    if (got <= 0) break;
    number.append(buffer, static_cast<std::size_t>(got));
  }
  close(ready[0]);
  if (number.find('\n') == std::string::npos) return "Xvfb did not start: " + FileText(log);
  name_ = ":" + number.substr(0, number.find('\n'));
  return "";
}
