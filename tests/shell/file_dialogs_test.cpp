/*
 * Runs the file dialogs on scripted keys and checks the settings they leave behind and the text
 * they put on the screen. Two tests call ListFiles directly on a fresh console; the others run the
 * whole program, from start-up through the menus to the quitting q. Files must be in the folder
 * before a run, since start-up looks up its default names there. The fixture records the screen at
 * each key wait, and tests that index these records from the front over several runs clear them
 * before each run. Settings are read after the program has ended.
 */
#include "shell/file_dialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/directory.h"
#include "tests/shell/shell_fixture.h"

namespace {

namespace fs = std::filesystem;

class FileDialogTest : public ShellTest {
 protected:
  // With a driver file missing, start-up shows a message and takes a key to dismiss it, which
  // would swallow the first letter of a test's script.
  FileDialogTest() { PlaceDriverFiles(); }

  // Everything but the driver files goes, so each case of a table starts alike.
  static void KeepOnlyDriverFiles() {
    // The paths are gathered first: when entries are removed during a directory_iterator walk, it
    // is unspecified what the walk still visits.
    std::vector<fs::path> doomed;
    for (const auto& entry : fs::directory_iterator(".")) {
      if (entry.path().extension() != ".BGI") doomed.push_back(entry.path());
    }
    for (const auto& path : doomed) fs::remove_all(path);
  }

  // The listing's names as ListFiles writes them: 20 columns each, four to a row.
  static std::vector<std::string> ListedRows(const std::string& mask) {
    std::vector<std::string> rows;
    std::string all;
    // A.BMP becomes 9 blanks, its 5 characters and 6 blanks. A listed name has at most 12
    // characters and so at least 2 blanks in front; one over 14 would wrap the unsigned
    // subtraction.
    for (const std::string& name : MatchingEntries(mask)) {
      all += std::string(14 - name.size(), ' ') + name + std::string(6, ' ');
    }
    // Six names make 120 characters, cut into a row of 80 and a row of 40. Without names there is
    // no row at all.
    for (std::size_t at = 0; at < all.size(); at += 80) {
      std::string row = all.substr(at, 80);
      // The screen read-back drops trailing blanks, so the 6 after a row's last name must go here
      // too.
      row.erase(row.find_last_not_of(' ') + 1);
      rows.push_back(row);
    }
    return rows;
  }
};

TEST_F(FileDialogTest, ListFilesPutsFourRightAlignedNamesOnARow) {
  for (const char* name : {"A.BMP", "BB.BMP", "PICTURE1.BMP", "C.BMP", "lower.bmp"}) {
    WritePicture(name, 1);
  }
  WriteTextFile("NOTES.TXT", "");
  WriteTextFile("NAMEOFTHIRTEEN.BMP", "");  // too long for a DOS name: never listed
  fs::create_directory("FOLDER.BMP");       // entries of any kind are listed
  InstallConsole(&console);
  ResetConsole();

  ListFiles("*.BMP");

  // Five pictures, lower.bmp among them, and the folder. ListedRows rests on the same lookup, so
  // the fixed count catches a wrong set of names that it would otherwise share.
  const std::vector<std::string> names = MatchingEntries("*.BMP");
  ASSERT_EQ(names.size(), 6u);
  const std::vector<std::string> listed = ListedRows("*.BMP");
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(Row(1), "File(s) Available:");
  EXPECT_EQ(Row(2), listed[0]);
  EXPECT_EQ(Row(3), listed[1]);
  EXPECT_EQ(Row(4), "Be sure to type the entire filename (e.g. VORLAX.BMP)");
  EXPECT_EQ(Row(5), "Standard files can be made with the (G)enerate feature in Main Menu");
  EXPECT_EQ(Row(6), "");
  EXPECT_EQ(ConsoleScreen().cursorRow, 7);
  EXPECT_EQ(Screen().find("NAMEOFTHIRTEEN"), std::string::npos);
  // Ten characters leave 14 - 10 = 4 blanks in front.
  EXPECT_NE(Screen().find("    FOLDER.BMP"), std::string::npos);
}

TEST_F(FileDialogTest, ListFilesWithNoMatchWritesOnlyTheHints) {
  WriteTextFile("NOTES.TXT", "");
  InstallConsole(&console);
  ResetConsole();

  ListFiles("*.MAP");

  // Without names the listing still takes one line, which stays empty.
  EXPECT_EQ(Screen(),
            "File(s) Available:\n"
            "\n"
            "Be sure to type the entire filename (e.g. VORLAX.BMP)\n"
            "Standard files can be made with the (G)enerate feature in Main Menu");
}

TEST_F(FileDialogTest, EachReadDialogListsItsMaskAndShowsTheCurrentName) {
  // Start-up picks TORUS.BMP, PT1.BMP and VOR1.MAP, so these appear as the current values. The PT
  // files match *.BMP as well: the input dialog lists three names, the pattern dialog two.
  WritePicture("TORUS.BMP", 8);
  WritePicture("PT1.BMP", 64);
  WritePicture("PTB.BMP", 70);
  WriteTextFile("VOR1.MAP", "");
  WriteTextFile("TWO.MAP", "");
  WriteTextFile("README.TXT", "");
  const struct {
    const char* kind;
    const char* mask;
    const char* current;
    const char* prompt;
  } cases[] = {
      {"i", "*.BMP", "Current Input: TORUS.BMP", "Input BMP Filename (Default is VORLAX.BMP): "},
      {"P", "PT*.BMP", "Current Pattern: PT1.BMP",
       "Input Pattern Filename (Default is PTVORLAX.BMP): "},
      {"c", "*.MAP", "Current Color Map: VOR1.MAP", "Color Map Filename (Default is VORLAX.MAP): "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    waits.clear();
    // Enter alone answers the name prompt. The waits are 0 for the menu, 1 for the file kind, 2
    // for the name and 3 for the menu again.
    console.Type(std::string("c") + c.kind + "\rq");

    EXPECT_EQ(RunQueued().code, 0);

    std::string expected = "File(s) Available:\n";
    for (const std::string& row : ListedRows(c.mask)) expected += row + "\n";
    expected += "Be sure to type the entire filename (e.g. VORLAX.BMP)\n";
    expected += "Standard files can be made with the (G)enerate feature in Main Menu\n\n";
    expected += std::string(c.current) + "\n";
    std::string prompt(c.prompt);
    expected += prompt.substr(0, prompt.size() - 1);  // the screen read-back drops the last blank
    ASSERT_EQ(waits.size(), 4u);
    EXPECT_EQ(ScreenAtWait(2), expected);
    // The input prompt has 44 characters with its last blank, so typing starts in column 45.
    EXPECT_EQ(waits[2].cursorColumn, static_cast<int>(prompt.size()) + 1);
    EXPECT_EQ(waits[2].At(1, waits[2].cursorRow - 1).attribute, 15);  // the current-value line
  }
}

TEST_F(FileDialogTest, InputNamesAreLookedUpAsTheDirectoryHoldsThem) {
  // A typed name is cut to 12 characters before the lookup: ABCDEFGH.BMPXYZ becomes ABCDEFGH.BMP
  // and finds that file even when the longer name exists too.
  const struct {
    std::vector<const char*> files;
    const char* typed;
    const char* expected;
  } cases[] = {
      {{"VORLAX.BMP"}, "\r", "VORLAX.BMP"},
      {{}, "\r", "NUL"},  // the previous name is not kept
      {{"ABCDEFGH.BMP"}, "ABCDEFGH.BMPX\r", "ABCDEFGH.BMP"},
      {{"ABCDEFGH.BMP", "ABCDEFGH.BMPXYZ"}, "ABCDEFGH.BMPXYZ\r", "ABCDEFGH.BMP"},
      {{"INPUT.BMP"}, "input.bmp\r", "INPUT.BMP"},
      {{"mixed.Bmp"}, "MIXED.BMP\r", "mixed.Bmp"},
      {{"DEPTH1.BMP", "OTHER.BMP"}, "D*.BMP\r", "DEPTH1.BMP"},
      {{"DEPTH1.BMP"}, "DEPTH?.BMP\r", "DEPTH1.BMP"},
      {{"TORUS.BMP"}, "MISSING.BMP\r", "NUL"},
      {{"AVERYLONGNAME.BMP"}, "AVERYLONGNAME.BMP\r", "NUL"},  // cut to 12, which names no file
      {{"TORUS.BMP"}, "NUL\r", "NUL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    KeepOnlyDriverFiles();
    // Gives each run a real input name at start, so an expected "NUL" can only come from the
    // dialog.
    WritePicture("TORUS.BMP", 8);
    for (const char* file : c.files) WritePicture(file, 4);
    console.Type(std::string("ci") + c.typed + "q");

    EXPECT_EQ(RunQueued().code, 0);

    EXPECT_EQ(CurrentSettings.InputName.str(), c.expected);
    EXPECT_EQ(console.KeysLeft(), 0u);
  }
}

TEST_F(FileDialogTest, ChoosingAPatternTakesItsWidthAsTheRepeatScale) {
  WritePicture("PT1.BMP", 200);
  WritePicture("PT64.BMP", 64);

  // Start-up sets the repeat scale to 200 and r makes it 150, so a final 64 must come from
  // choosing the pattern.
  EXPECT_EQ(Run("r150\rcppt64.bmp\rq").code, 0);

  EXPECT_EQ(CurrentSettings.PatternName.str(), "PT64.BMP");
  EXPECT_EQ(CurrentSettings.PatternWidth, 64);
  EXPECT_EQ(CurrentSettings.RepeatScale, 64);
  EXPECT_EQ(PatternHeaders.info.biWidth, 64);
  EXPECT_EQ(RowAtWait(waits.size() - 1, 20), Columns("Pattern: PT64.BMP", "Repeat Scale: 64"));
}

TEST_F(FileDialogTest, AWildcardPatternNameSelectsTheMatchingFile) {
  WritePicture("NOTPT.BMP", 10);
  WritePicture("PTONLY.BMP", 77);

  EXPECT_EQ(Run("cpPT*.BMP\rq").code, 0);

  EXPECT_EQ(CurrentSettings.PatternName.str(), "PTONLY.BMP");
  EXPECT_EQ(CurrentSettings.RepeatScale, 77);
}

TEST_F(FileDialogTest, AMissingPatternKeepsTheWidthAndTheRepeatScale) {
  WritePicture("PT1.BMP", 200);

  // The scale of 150 differs from the width of 200, which shows that the failed lookup leaves both
  // alone instead of copying one to the other.
  EXPECT_EQ(Run("r150\rcpNOPE.BMP\rq").code, 0);

  EXPECT_EQ(CurrentSettings.PatternName.str(), "NUL");
  EXPECT_EQ(CurrentSettings.PatternWidth, 200);
  EXPECT_EQ(CurrentSettings.RepeatScale, 150);
  EXPECT_EQ(RowAtWait(waits.size() - 1, 20),
            Columns(std::string("Pattern: NUL") + kNeedFlag, "Repeat Scale: 150"));
}

TEST_F(FileDialogTest, APatternTooWideForARepeatScaleIsRefused) {
  WritePicture("PT1.BMP", 200);
  WritePatternHeaders("PTNEG.BMP", -40000);

  // The x dismisses the refusal, which puts it at the last wait but one, just before the menu that
  // takes the q.
  EXPECT_EQ(Run("cpPTNEG.BMP\rxq").code, 0);

  EXPECT_EQ(CurrentSettings.PatternName.str(), "NUL");
  EXPECT_EQ(CurrentSettings.PatternWidth, 200);
  EXPECT_EQ(CurrentSettings.RepeatScale, 200);
  ASSERT_GE(waits.size(), 3u);
  EXPECT_EQ(RowAtWait(waits.size() - 2, 1),
            "Pattern PTNEG.BMP: width -40000 lies outside -32768..32767");
}

TEST_F(FileDialogTest, TheOutputNameIsTakenAsTypedWithoutALookup) {
  // None of the typed names exists as a file. A wildcard stays as it is, and the only change is
  // the cut to 12 characters.
  const struct {
    const char* typed;
    const char* expected;
  } cases[] = {
      {"\r", "HIDDEN.BMP"},     {"NUL\r", "NUL"},
      {"new.bmp\r", "new.bmp"}, {"ABCDEFGHIJKLMNOP\r", "ABCDEFGHIJKL"},
      {"A*.BMP\r", "A*.BMP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    waits.clear();
    console.Type(std::string("co") + c.typed + "q");

    EXPECT_EQ(RunQueued().code, 0);

    EXPECT_EQ(CurrentSettings.OutputName.str(), c.expected);
    ASSERT_GE(waits.size(), 3u);
    // Unlike the read dialogs, this one lists no files. The current name is HIDDEN.BMP in each
    // case because a new run does not keep the name typed in the last one.
    EXPECT_EQ(ScreenAtWait(2),
              "Filename NUL cancels Output File Creation -- Screen still Visible\n"
              "Current Output: HIDDEN.BMP\n"
              "Output Filename (Default is HIDDEN.BMP):");
    // The output is never flagged, not even as "NUL".
    EXPECT_EQ(RowAtWait(waits.size() - 1, 21),
              Columns(std::string("Output: ") + c.expected, "Symmetry/Algo: SYMM"));
  }
}

TEST_F(FileDialogTest, ColorMapNamesAreLookedUp) {
  WriteTextFile("VORLAX.MAP", "");
  WriteTextFile("warm.map", "");

  EXPECT_EQ(Run("ccWARM.MAP\rq").code, 0);
  EXPECT_EQ(CurrentSettings.ColorMapName.str(), "warm.map");

  EXPECT_EQ(Run("cc\rq").code, 0);
  EXPECT_EQ(CurrentSettings.ColorMapName.str(), "VORLAX.MAP");

  EXPECT_EQ(Run("ccNONE.MAP\rq").code, 0);
  EXPECT_EQ(CurrentSettings.ColorMapName.str(), "NUL");
}

}  // namespace
