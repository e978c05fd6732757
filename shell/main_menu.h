#pragma once
#include <cstdint>
#include <optional>

void RunMainMenu();
char SelectFileKind();  // 'I', 'P', 'O' or 'C'
void ShowOutputNotCreated();
// The free space row of the menu, from the drive's free bytes (nothing counts as 0).
void WriteFreeSpaceLine(std::optional<std::uint64_t> freeBytes);
