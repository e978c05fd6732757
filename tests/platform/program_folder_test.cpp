// The folder of its own that the program works in when started from the desktop.
#include "platform/program_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/whole_program.h"

namespace {

namespace fs = std::filesystem;

TEST(ProgramFolder, ThePicturesFolderIsTakenFromTheEnvironmentTheUserDirsFileOrTheHome) {
  const std::string userDirs =
      "# This file is written by xdg-user-dirs-update\n"
      "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
      "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  const struct {
    FolderEnvironment environment;
    const char* folder;  // nullptr: none
  } cases[] = {
      {{"/data/pics", userDirs, "/home/ann"}, "/data/pics/VORLAX"},
      {{"", userDirs, "/home/ann"}, "/home/ann/Bilder/VORLAX"},
      {{"relative/pics", userDirs, "/home/ann"}, "/home/ann/Bilder/VORLAX"},
      {{"", "XDG_PICTURES_DIR=\"/srv/photos\"\n", "/home/ann"}, "/srv/photos/VORLAX"},
      {{"", "  XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"  \n", "/h"},
       "/h/b/VORLAX"},
      // A folder switched off, commented out, unquoted or relative: the home's Pictures.
      {{"", "XDG_PICTURES_DIR=\"$HOME/\"\n", "/home/ann"}, "/home/ann/Pictures/VORLAX"},
      {{"", "#XDG_PICTURES_DIR=\"/srv/photos\"\n", "/home/ann"}, "/home/ann/Pictures/VORLAX"},
      {{"", "XDG_PICTURES_DIR=/srv/photos\n", "/home/ann"}, "/home/ann/Pictures/VORLAX"},
      {{"", "XDG_PICTURES_DIR=\"photos\"\n", "/home/ann"}, "/home/ann/Pictures/VORLAX"},
      {{"", "", "/home/ann"}, "/home/ann/Pictures/VORLAX"},
      {{"", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", ""}, nullptr},
      {{"", "", ""}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.environment.pictures + " | " + c.environment.userDirs + " | " +
                 c.environment.home);
    const std::optional<fs::path> folder = ChooseProgramFolder(c.environment);
    if (c.folder == nullptr) {
      EXPECT_FALSE(folder) << *folder;
    } else {
      ASSERT_TRUE(folder);
      EXPECT_EQ(*folder, fs::path(c.folder));
    }
  }
}

// Made on the first start and entered; a folder already there is entered as it is, its files
// (and the samples the user removed) left alone.
TEST(ProgramFolder, TheFolderIsMadeWhereItIsNewAndEntered) {
  const TempFolder temp;
  const fs::path folder = temp.Path() / "Pictures" / "VORLAX";
  EXPECT_EQ(EnterProgramFolder(folder), "");
  EXPECT_EQ(fs::current_path(), folder);
  EXPECT_TRUE(fs::is_directory(folder));

  fs::current_path(temp.Path());
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::ofstream(folder / "MINE.BMP") << "x";
  EXPECT_EQ(EnterProgramFolder(folder), "");
  EXPECT_EQ(fs::current_path(), folder);
  for (const std::string_view sample : kSampleFiles) {
    EXPECT_FALSE(fs::exists(folder / std::string(sample))) << sample;
  }
  EXPECT_TRUE(fs::exists(folder / "MINE.BMP"));

  fs::current_path(temp.Path());
  std::ofstream(temp.Path() / "plain") << "x";
  EXPECT_NE(EnterProgramFolder(temp.Path() / "plain" / "VORLAX"), "");
  EXPECT_EQ(fs::current_path(), temp.Path());
}

}  // namespace
