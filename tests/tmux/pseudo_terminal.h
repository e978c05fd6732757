#pragma once
// A pseudo-terminal in place of the test's terminal, for the console to take over.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>

// Standard input and output become an 80 x 25 pseudo-terminal, whose output is read and dropped
// so that curses never blocks on a full buffer. Keys are typed at the other end. A terminal that
// answers queries is scripted by `answer`: given all that was written so far, what the terminal
// sends back now (the same answer is never sent twice).
class PseudoTerminal {
 public:
  using Answer = std::function<std::string(const std::string& written)>;
  explicit PseudoTerminal(Answer answer = {}) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const int slave = open(ptsname(master_), O_RDWR | O_NOCTTY);
    if (slave < 0) return;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ioctl(slave, TIOCSWINSZ, &size);
    if (const char* term = getenv("TERM")) oldTerm_ = term;
    setenv("TERM", "xterm", 1);
    std::fflush(stdout);
    oldIn_ = dup(STDIN_FILENO);
    oldOut_ = dup(STDOUT_FILENO);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    close(slave);
    drain_ = std::thread([fd = master_, answer = std::move(answer)] {
      char buffer[4096];
      std::string written, answered;
      for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) {
        written.append(buffer, static_cast<std::size_t>(got));
        if (!answer) continue;
        const std::string reply = answer(written);
        if (reply.empty() || reply == answered) continue;
        answered = reply;
        if (write(fd, reply.data(), reply.size()) != static_cast<ssize_t>(reply.size())) {
          std::perror("answering from the pseudo-terminal");
        }
      }
    });
  }
  ~PseudoTerminal() {
    if (oldOut_ < 0) {
      if (master_ >= 0) close(master_);
      return;
    }
    std::fflush(stdout);
    dup2(oldIn_, STDIN_FILENO);
    dup2(oldOut_, STDOUT_FILENO);
    close(oldIn_);
    close(oldOut_);
    if (oldTerm_) {
      setenv("TERM", oldTerm_->c_str(), 1);
    } else {
      unsetenv("TERM");
    }
    drain_.join();  // the last slave is closed: the reader sees the end
    close(master_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool Ready() const { return oldOut_ >= 0; }
  void Type(const std::string& keys) const {
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
      std::perror("typing into the pseudo-terminal");
    }
  }
  // Whether typed bytes still wait in the terminal, where the shell would read them later.
  static bool InputWaits() {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    return poll(&in, 1, 100) > 0;
  }

 private:
  int master_ = -1, oldIn_ = -1, oldOut_ = -1;
  std::optional<std::string> oldTerm_;
  std::thread drain_;
};
