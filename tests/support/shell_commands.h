#pragma once
// Running shell commands from the tests that start the real binary (tmux, Xvfb).
#include <filesystem>
#include <string>

// `text` in single quotes for the shell, its own quotes escaped.
std::string Quoted(const std::string& text);
// What `command` writes to standard output (empty when it cannot be started).
std::string Output(const std::string& command);
// The whole file's bytes as text (empty when it cannot be read).
std::string FileText(const std::filesystem::path& path);
// The exit status of `command` run by the shell; -1 when it did not exit.
int ShellStatus(const std::string& command);
// Whether PIL (python3-pil) and ImageMagick's convert are there to make and open pictures.
bool PythonHasPil();
bool HasImageMagick();
// Whether `name` is a command on the PATH.
bool HasCommand(const std::string& name);
