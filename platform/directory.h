#pragma once
// The current directory as DOS saw it: wildcard lookups and the free space of the drive.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kMaxDosName = 12;

// "*" matches any run of characters, "?" any one character; letters match in either case.
bool DosWildcardMatch(std::string_view mask, std::string_view name);

// Entries of the current directory that match `mask`, of any kind, in the order the directory
// yields them. "." and ".." and names longer than 12 characters (which a DOS name field cannot hold
// whole) are left out.
std::vector<std::string> MatchingEntries(std::string_view mask);

// Free bytes on the drive of the current directory, or nothing when that cannot be read.
std::optional<std::uint64_t> FreeSpaceBytes();

// A data file installed with the program (bin/../share/vorlax/name beside the program's own
// location), or nothing. A build tree has no such folder, so it never sees an installed copy.
std::optional<std::string> InstalledDataFile(std::string_view name);
