// The generators given their dialogs' answers and a file name, as the command line runs them:
// the very bytes the keys give, under the name given, without a key read and without taking the
// settings' names.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "display/graphics.h"
#include "display/palette.h"
#include "generators/generators.h"
#include "shell/random.h"
#include "shell/settings.h"
#include "tests/generators/generator_fixture.h"

namespace {

class AnsweredGeneratorTest : public GeneratorTest {
 protected:
  // The file the keys make under the generator's own name, and the one the answers make under
  // another, from the same seed.
  void ExpectSameFile(const std::string& keys, const std::string& ownName,
                      const std::function<void(const GeneratorRequest&)>& make,
                      const DialogAnswers& answers) {
    SCOPED_TRACE(ownName + " after keys " + keys);
    SeedRandom(kGeneratorSeed);
    OutputPalette = Palette{};
    console.Type(keys);
    make({});
    EXPECT_EQ(console.KeysLeft(), 0u) << keys;
    const std::vector<std::uint8_t> byKeys = ReadFileBytes(ownName);

    std::filesystem::remove(ownName);
    const FileName settingBefore = CurrentSettings.PatternName;
    const FileName inputBefore = CurrentSettings.InputName;
    const FileName mapBefore = CurrentSettings.ColorMapName;
    SeedRandom(kGeneratorSeed);
    OutputPalette = Palette{};
    std::filesystem::create_directory("elsewhere");
    make({"elsewhere/made.out", {}, answers});  // a key wait would fail the scripted console
    EXPECT_FALSE(GraphicsScreenOpen());
    EXPECT_FALSE(std::filesystem::exists(ownName));
    const std::vector<std::uint8_t> byAnswers = ReadFileBytes("elsewhere/made.out");
    ASSERT_EQ(byAnswers.size(), byKeys.size());
    for (std::size_t at = 0; at < byKeys.size(); ++at) {
      ASSERT_EQ(byAnswers[at], byKeys[at]) << "byte " << at;
    }
    EXPECT_EQ(CurrentSettings.PatternName, settingBefore);
    EXPECT_EQ(CurrentSettings.InputName, inputBefore);
    EXPECT_EQ(CurrentSettings.ColorMapName, mapBefore);
  }
};

const ChosenColours kKeepColours = [](const ColouredPicture&) {};

// The shape generator, asking its menu for the keys and given the shape for the answers.
std::function<void(const GeneratorRequest&)> Shape(const ShapeAnswers& shape) {
  return [shape](const GeneratorRequest& request) {
    SaveShapeAsInput(request, request.fileName.empty() ? ShapeAnswers{} : shape);
  };
}

TEST_F(AnsweredGeneratorTest, PatternShapesAndMapAreTheFilesTheKeysMake) {
  ExpectSameFile("\r\r", "PTVORLAX.BMP", [](const GeneratorRequest& r) { MakeRandomDotPattern(r); },
                 {{VideoModeAnswer::Kind::Proposal, 0}, kKeepColours});
  ExpectSameFile(
      "03\r", "PTVORLAX.BMP", [](const GeneratorRequest& r) { MakeRandomDotPattern(r); },
      {{VideoModeAnswer::Kind::Mode, 0}, [](const ColouredPicture&) { RandomisePalette(1 << 3); }});
  ExpectSameFile("\r\r", "VORLAX.MAP", [](const GeneratorRequest& r) { MakeRandomColorMap(r); },
                 {{VideoModeAnswer::Kind::Proposal, 0}, {}, false});
  ExpectSameFile("0S\r", "VORLAX.BMP", Shape({'S', std::nullopt}),
                 {{VideoModeAnswer::Kind::Mode, 0}, kKeepColours});
}

// The shape menu's key and the message's line, given, draw what typing them draws.
TEST_F(AnsweredGeneratorTest, AGivenShapeAndMessageDrawWhatTheKeysDraw) {
  for (const char key : {'D', 'P', 'W', 'T'}) {
    SCOPED_TRACE(key);
    ExpectSameFile(std::string("0") + key + "\r", "VORLAX.BMP", Shape({key, std::nullopt}),
                   {{VideoModeAnswer::Kind::Mode, 0}, kKeepColours});
  }
  ExpectSameFile("0MHello\r\r", "VORLAX.BMP", Shape({'M', "Hello"}),
                 {{VideoModeAnswer::Kind::Mode, 0}, kKeepColours});
  // An empty line is the program's name, given or typed.
  ExpectSameFile("0M\r\r", "VORLAX.BMP", Shape({'M', ""}),
                 {{VideoModeAnswer::Kind::Mode, 0}, kKeepColours});
}

}  // namespace
