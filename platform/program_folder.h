#pragma once
// The folder of its own that the program works in when it is started from the desktop rather
// than from a terminal: VORLAX in the user's pictures folder, where it is easy to find, made on
// the first start with the sample pictures and the colour map, so that a hide works at once.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// What the choice depends on. pictures: $XDG_PICTURES_DIR; userDirs: the text of the XDG
// user-dirs file (user-dirs.dirs), empty where there is none; home: $HOME.
struct FolderEnvironment {
  std::string pictures;
  std::string userDirs;
  std::string home;
};

// $XDG_PICTURES_DIR/VORLAX, else the user-dirs file's XDG_PICTURES_DIR/VORLAX, else
// ~/Pictures/VORLAX; nothing where no absolute folder follows (no home).
std::optional<std::filesystem::path> ChooseProgramFolder(const FolderEnvironment& environment);

// The environment of this process, with the user-dirs file read where XDG keeps it.
FolderEnvironment ProcessFolderEnvironment();

// The samples the program folder starts with.
inline constexpr std::string_view kSampleFiles[] = {"TORUS.BMP", "PT1.BMP", "VOR1.MAP"};

// Makes the folder where it is new, with each sample found copied in, and makes it the current
// folder. An empty text, or what went wrong (the program then stays where it is).
std::string EnterProgramFolder(const std::filesystem::path& folder);
