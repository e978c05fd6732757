// A staged install of this build puts the desktop's files in place: the launcher entry, the
// description software centres read, and the icon at each size, a whole picture of that size;
// and the entry names the program and the icon that were installed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "bitmap/png_file.h"
#include "tests/support/whole_program.h"

namespace fs = std::filesystem;

namespace {

class DesktopFiles : public ::testing::Test {
 protected:
  // One install for every case, as `make install DESTDIR=... PREFIX=/usr` makes it.
  static void SetUpTestSuite() {
    stage_ = std::make_unique<TempFolder>();
    const std::string command = "DESTDIR='" + stage_->Path().string() + "' cmake --install '" +
                                VORLAX_BUILD_DIR + "' --prefix /usr >/dev/null";
    const int status = std::system(command.c_str());
    installed_ = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  static void TearDownTestSuite() { stage_.reset(); }
  void SetUp() override { ASSERT_TRUE(installed_) << "cmake --install failed"; }

  static fs::path Installed(const std::string& path) { return stage_->Path() / "usr" / path; }

 private:
  static inline std::unique_ptr<TempFolder> stage_;
  static inline bool installed_ = false;
};

// The Key=Value lines of a desktop entry.
std::map<std::string, std::string> EntryKeys(const std::string& text) {
  std::map<std::string, std::string> keys;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const auto equals = line.find('=');
    if (equals != std::string::npos) keys[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return keys;
}

TEST_F(DesktopFiles, EntryAndMetainfoAreTheShippedOnes) {
  EXPECT_EQ(ReadTextFile(Installed("share/applications/vorlax.desktop")),
            ReadTextFile(fs::path(VORLAX_SOURCE_DIR) / "data/vorlax.desktop"));
  EXPECT_EQ(ReadTextFile(Installed("share/metainfo/io.github.vorlax.metainfo.xml")),
            ReadTextFile(fs::path(VORLAX_SOURCE_DIR) / "data/io.github.vorlax.metainfo.xml"));
}

// The installed tree as a whole: the metainfo under its component's name, the entry it launches
// and the icon beside them.
TEST_F(DesktopFiles, InstalledTreeValidates) {
  const std::string command =
      "appstreamcli validate-tree --no-net '" + Installed("").string() + "' >/dev/null";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "appstreamcli validate-tree --no-net fails on the staged install";
}

TEST_F(DesktopFiles, EntryStartsTheInstalledProgramInItsWindowWithTheInstalledIcon) {
  const auto keys = EntryKeys(ReadTextFile(Installed("share/applications/vorlax.desktop")));
  EXPECT_EQ(keys.at("Exec"), "vorlax --window");
  EXPECT_EQ(keys.at("TryExec"), "vorlax");
  EXPECT_TRUE(fs::exists(Installed("bin/" + keys.at("TryExec"))));
  EXPECT_TRUE(fs::exists(Installed("share/icons/hicolor/48x48/apps/" + keys.at("Icon") + ".png")));
}

TEST_F(DesktopFiles, IconIsADrawnPaletteImageOfEachSize) {
  for (const int size : {48, 128, 256}) {
    SCOPED_TRACE(size);
    const std::string side = std::to_string(size);
    const fs::path path =
        Installed("share/icons/hicolor/" + side + "x" + side + "/apps/vorlax.png");
    ASSERT_TRUE(fs::exists(path));
    const PngPicture png = ReadPngFile(path.string());
    EXPECT_EQ(png.width, size);
    EXPECT_EQ(png.height, size);
    EXPECT_EQ(png.colourType, kPngPalette);
    EXPECT_EQ(png.bitDepth, 8);
    // Dots of many colours and the lettered band: not a blank or flat square.
    std::set<int> colours;
    for (int y = 0; y < png.height; ++y) {
      for (int x = 0; x < png.width; ++x) colours.insert(png.Sample(x, y, 0));
    }
    EXPECT_GT(colours.size(), 16u);
  }
}

}  // namespace
