/*
 * Matches file names against DOS wildcards, and answers where and how much the program can store
 * or find. Listing and free space both concern the current directory, while data files are sought
 * relative to the running executable. A failed system call yields an empty list or no value.
 */
#include "platform/directory.h"

#include <dirent.h>
#include <sys/statvfs.h>

#include <cctype>
#include <filesystem>
#include <memory>

namespace {

char Upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// Plain backtracking over the last "*": linear in practice for file names.
bool Match(std::string_view mask, std::string_view name) {
  // With "*AB" and "AAB", the second A fails against B, so the star takes one more character and
  // matching resumes at "AB". A dot is an ordinary character: "*.*" does not match "README".
  std::size_t m = 0, n = 0, starMask = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      starMask = m++;
      starName = n;
    } else if (m < mask.size() && (mask[m] == '?' || Upper(mask[m]) == Upper(name[n]))) {
      ++m;
      ++n;
    } else if (starMask != std::string_view::npos) {
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

}  // namespace

bool DosWildcardMatch(std::string_view mask, std::string_view name) {
  return Match(mask, name);
}

std::vector<std::string> MatchingEntries(std::string_view mask) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir("."), closedir);
  if (!dir) return names;
  while (const dirent* entry = readdir(dir.get())) {
    std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    if (name.size() > kMaxDosName) continue;
    if (DosWildcardMatch(mask, name)) names.emplace_back(name);
  }
  return names;
}

std::optional<std::uint64_t> FreeSpaceBytes() {
  struct statvfs info {};
  if (statvfs(".", &info) != 0) return std::nullopt;
  // f_bavail counts blocks open to unprivileged users, in units of f_frsize; widening first keeps
  // the product in 64 bits.
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

std::optional<std::string> InstalledDataFile(std::string_view name) {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  // A program at /usr/bin/vorlax looks in /usr/share/vorlax.
  const std::filesystem::path file =
      program.parent_path().parent_path() / "share" / "vorlax" / std::string(name);
  if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
  return file.string();
}
