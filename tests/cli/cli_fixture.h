#pragma once
// Whole runs of the real binary's command line in a fresh folder: arguments in, exit status,
// standard output and standard error back; the interactive program through a pipe beside it, and
// PIL and ImageMagick to make and open pictures that our own code did not write.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "bitmap/bmp.h"
#include "platform/backends/headless_presenter.h"
#include "shell/program.h"
#include "shell/random.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/scripted_console.h"
#include "tests/support/shell_commands.h"
#include "tests/support/whole_program.h"

struct CliOutcome {
  int code = -1;
  std::string out;
  std::string err;
};

struct PngChunk {
  std::string type;
  std::vector<std::uint8_t> data;
};

// The chunks of a PNG file in order, from its own bytes: what the maker wrote, not what a reader
// (whose version decides how much it fills in) makes of it.
inline std::vector<PngChunk> PngChunks(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
  const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<PngChunk> chunks;
  if (bytes.size() < std::size(signature) ||
      !std::equal(std::begin(signature), std::end(signature), bytes.begin())) {
    ADD_FAILURE() << path << " has no PNG signature";
    return chunks;
  }
  // Each chunk: a 4-byte big-endian length, a 4-byte type, the data, a 4-byte CRC.
  for (std::size_t at = std::size(signature); at < bytes.size();) {
    std::size_t length = 0;
    if (bytes.size() - at >= 12) {
      length = std::size_t{bytes[at]} << 24 | std::size_t{bytes[at + 1]} << 16 |
               std::size_t{bytes[at + 2]} << 8 | bytes[at + 3];
    }
    if (bytes.size() - at < 12 + length) {
      ADD_FAILURE() << path << " ends inside the chunk at byte " << at;
      break;
    }
    const auto start = bytes.begin() + static_cast<std::ptrdiff_t>(at);
    chunks.push_back(
        {std::string(start + 4, start + 8),
         std::vector<std::uint8_t>(start + 8, start + 8 + static_cast<std::ptrdiff_t>(length))});
    at += 12 + length;
  }
  return chunks;
}

// The length of the file's PLTE, three bytes to an entry; 0 without one.
inline std::size_t PaletteBytes(const std::string& path) {
  for (const PngChunk& chunk : PngChunks(path)) {
    if (chunk.type == "PLTE") return chunk.data.size();
  }
  return 0;
}

// `vorlax ARGS` (ARGS as the shell reads them) with its outputs in files of the folder.
inline CliOutcome RunVorlaxCommand(const std::string& arguments) {
  CliOutcome outcome;
  outcome.code =
      ShellStatus(Quoted(VORLAX_BINARY) + " " + arguments + " < /dev/null > cli.out 2> cli.err");
  outcome.out = ReadTextFile("cli.out");
  outcome.err = ReadTextFile("cli.err");
  return outcome;
}

// The interactive program with these keys piped in; its screens go to a file.
inline int RunInteractive(const std::string& keys) {
  WriteTextFile("keys.in", keys);
  return ShellStatus(Quoted(VORLAX_BINARY) + " < keys.in > screens.out 2> screens.err");
}

// The program in this process, its generator seeded with `seed` at start (as --seed seeds the
// command line's), given one key at each key wait, so that the stop-key polls between rows take
// none.
inline ProgramExit RunProgramInProcess(const std::string& keys, std::uint64_t seed) {
  ScriptedConsole console;
  HeadlessPresenter presenter;
  std::size_t next = 0;
  console.OnWait([&] {
    if (console.KeysLeft() == 0 && next < keys.size()) console.Type(keys.substr(next++, 1));
  });
  SetFixedSeed(seed);
  const ProgramExit exit = RunVorlax(console, presenter);
  SetFixedSeed(std::nullopt);
  return exit;
}

// Runs a Python script (with PIL) and gives what it prints; the script's errors fail the test.
inline std::string Python(const std::string& script) {
  WriteTextFile("script.py", "from PIL import Image\n" + script);
  const int code = ShellStatus("/usr/bin/python3 script.py > python.out 2> python.err");
  EXPECT_EQ(code, 0) << ReadTextFile("python.err");
  return ReadTextFile("python.out");
}

// Every entry of the folder but the files the test itself wrote to talk to its processes.
inline std::vector<std::string> FolderEntries(const std::filesystem::path& folder = ".") {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("cli.", 0) == 0 || name.rfind("script.", 0) == 0 ||
        name.rfind("python.", 0) == 0 || name == "keys.in" || name.rfind("screens.", 0) == 0) {
      continue;
    }
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline bool HasTemporaryFiles(const std::filesystem::path& folder = ".") {
  for (const std::string& name : FolderEntries(folder)) {
    if (name.find(".vorlax-") != std::string::npos) return true;
  }
  return false;
}

inline std::size_t LineCount(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// An 8-bit BMP as the program writes it, taken apart: rows from the top, 256 palette entries.
struct Bmp8 {
  BmpHeaders headers;
  Palette palette{};
  std::vector<std::vector<std::uint8_t>> rows;

  explicit Bmp8(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
    if (bytes.size() < static_cast<std::size_t>(kStandardRowsOffset)) {
      ADD_FAILURE() << path << " holds only " << bytes.size() << " bytes";
      return;
    }
    headers = DecodeHeaders(bytes);
    palette = DecodePalette(bytes);
    const auto width = static_cast<std::size_t>(headers.info.biWidth);
    const std::size_t stored = (width + 3) / 4 * 4;
    for (int y = headers.info.biHeight - 1; y >= 0; --y) {
      const std::size_t start =
          static_cast<std::size_t>(headers.file.bfOffBits) + static_cast<std::size_t>(y) * stored;
      if (start + width > bytes.size()) {
        ADD_FAILURE() << path << " ends before its rows";
        return;
      }
      rows.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                        bytes.begin() + static_cast<std::ptrdiff_t>(start + width));
    }
  }
};

// A depth picture with plateaus, slopes and sudden falls (which the error-correcting algorithms
// treat apart), 203 pixels wide so that its rows need padding, 150 rows high.
inline BmpSpec StepsDepth() {
  return Picture(203, 150, [](int x, int y) {
    const int dx = x - 100, dy = y - 70;
    if (dx * dx + dy * dy < 40 * 40) return 30;
    if (x > 150 && y < 60) return 18;
    return (x / 25) % 3 * 5;
  });
}

// A pattern of many colours, its own palette a rainbow.
inline BmpSpec ColourPattern() {
  BmpSpec bmp = Picture(64, 48, [](int x, int y) { return (x * 7 + y * 13 + x * y) % 256; });
  for (int k = 0; k < 256; ++k) {
    bmp.palette.push_back(RGBQUAD{static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(255 - k),
                                  static_cast<std::uint8_t>((k * 5) % 256), 0});
  }
  return bmp;
}

// A fresh folder with the driver files, a depth picture TORUS.BMP and a pattern PT1.BMP: the
// interactive program's defaults, so that both sides read the same files.
class CliTest : public ::testing::Test {
 protected:
  CliTest() {
    CopyDriverFiles();
    WriteBmp("TORUS.BMP", StepsDepth());
    WriteBmp("PT1.BMP", ColourPattern());
  }

  TempFolder folder;
};
