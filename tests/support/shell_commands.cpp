/*
 * Runs commands through the shell and hands back their output or exit status, and reads whole
 * files; the checks for installed tools are built on exit statuses.
 */
#include "tests/support/shell_commands.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  // A single quote cannot be escaped inside single quotes, so the string is closed, an escaped
  // quote added and the string reopened: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  pclose(pipe);
  return out;
}

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool HasCommand(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

int ShellStatus(const std::string& command) {
  const int status = std::system(command.c_str());
  // system() returns a wait status, not the exit code, so it has to be unpacked.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool PythonHasPil() {
  return ShellStatus("/usr/bin/python3 -c 'import PIL' 2>/dev/null") == 0;
}

bool HasImageMagick() {
  return ShellStatus("/usr/bin/convert -version > /dev/null 2>&1") == 0;
}
