/*
 * Judges the BMP file that an interrupted run leaves, and runs the real program in a private tmux
 * server so a test can type to it, read its screen and learn its process id and exit code.
 * PictureFault returns the first mismatch as text, and PartPictureFault narrows it to files that
 * claim only some of the rows. ProgramInTmux needs a successful Start before its other calls mean
 * anything; they reach the server through socket_, while pid.txt and exit.txt under root_ carry
 * results out of the pane. Waiting is done by polling with WaitUntil.
 */
#include "tests/support/early_end.h"

#include <stdlib.h>

#include <array>
#include <cstdlib>
#include <thread>

#include "tests/support/bmp_builder.h"
#include "tests/support/shell_commands.h"
#include "tests/support/whole_program.h"

namespace fs = std::filesystem;

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    // Short: a test that waits for a run to be under way must not sleep through all of it.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // One last try, so a condition that came true during the final sleep still counts, and a
  // deadline of zero still tests once.
  return condition();
}

bool PilPresent() {
  // Python is started once per process; later calls reuse the answer.
  static const bool present = std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0;
  return present;
}

Palette GreyRamp() {
  Palette grey{};
  for (std::size_t i = 0; i < grey.size(); ++i) {
    const auto level = static_cast<std::uint8_t>(i);
    grey[i] = RGBQUAD{level, level, level, 0};
  }
  return grey;
}

Palette FourLevelPalette() {
  Palette palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    // Entry i: red from the lowest two bits, green from the next two, blue from the two above.
    const auto level = [i](int shift) {
      // Two bits give 0 to 3, and 85 * 3 = 255. Entry 27 (binary 01 10 11) has red 255, green 170
      // and blue 85. Only six bits are used, so entry 64 repeats entry 0.
      return static_cast<std::uint8_t>(85 * ((i >> shift) & 3));
    };
    // RGBQUAD holds blue first, hence the highest shift first.
    palette[i] = RGBQUAD{level(4), level(2), level(0), 0};
  }
  return palette;
}

bool IsFourLevelColour(int red, int green, int blue) {
  for (const int c : {red, green, blue}) {
    if (c != 0 && c != 85 && c != 170 && c != 255) return false;
  }
  return true;
}

namespace {

// "width height mode" as PIL's Image.open and load see the file, or PIL's complaint.
std::string PilSays(const fs::path& file) {
  // open reads little more than the headers; load makes PIL decode the pixels, so a file cut short
  // is noticed too.
  const std::string script =
      "import sys\n"
      "from PIL import Image\n"
      "im = Image.open(sys.argv[1])\n"
      "im.load()\n"
      "print(im.size[0], im.size[1], im.mode)\n";
  // Standard error is joined in, so a Python traceback comes back as the answer and ends up in the
  // fault text.
  std::string said =
      Output("/usr/bin/python3 -c " + Quoted(script) + " " + Quoted(file.string()) + " 2>&1");
  while (!said.empty() && said.back() == '\n') said.pop_back();
  return said;
}

std::string Colour(const RGBQUAD& entry) {
  std::string text = "(";  // appended: GCC 12 warns falsely about "(" + std::string
  text += std::to_string(entry.rgbRed) + "," + std::to_string(entry.rgbGreen) + ",";
  text += std::to_string(entry.rgbBlue) + ")";
  return text;
}

// The bytes must reach the end of the palette, which PictureFault checks before it calls. Entries
// take four bytes, blue first: entry 2 starts 8 bytes after kPaletteOffset.
std::string PaletteFault(const std::vector<std::uint8_t>& bytes, const Palette& want) {
  for (std::size_t k = 0; k < want.size(); ++k) {
    const std::size_t at = kPaletteOffset + 4 * k;
    const RGBQUAD got{bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]};
    if (got != want[k]) {
      return "palette entry " + std::to_string(k) + " is " + Colour(got) + ", not " +
             Colour(want[k]);
    }
  }
  return "";
}

}  // namespace

int HeightInFile(const fs::path& file) {
  const std::vector<std::uint8_t> bytes = ReadFileBytes(file);
  // A negative biHeight is returned as it stands, so -1 alone does not prove that the headers are
  // missing. PartPictureFault refuses both cases alike.
  if (bytes.size() < kPaletteOffset) return -1;
  std::array<std::uint8_t, kInfoHeaderSize> info{};
  std::copy_n(bytes.begin() + kFileHeaderSize, info.size(), info.begin());
  return DecodeInfoHeader(info).biHeight;
}

// The checks build on each other: the length makes the headers and palette readable, the header
// fields fix the layout, and the size checks make the pixel loop's indices valid. Keep that order
// when adding one.
std::string PictureFault(const fs::path& file, int width, std::optional<int> wantedRows,
                         const std::optional<Palette>& palette,
                         const std::vector<std::uint8_t>& allowedPixels) {
  constexpr std::int32_t kRowsOffset = kPaletteOffset + 4 * 256;
  const std::vector<std::uint8_t> bytes = ReadFileBytes(file);
  if (bytes.size() < static_cast<std::size_t>(kRowsOffset)) {
    return file.string() + " holds " + std::to_string(bytes.size()) +
           " bytes, not even its headers and palette";
  }
  const BmpHeaders headers = DecodeHeaders(bytes);
  const BITMAPFILEHEADER& head = headers.file;
  const BITMAPINFOHEADER& info = headers.info;

  const auto field = [](const char* name, std::int64_t got, std::int64_t expected) {
    return std::string(name) + " is " + std::to_string(got) + ", not " + std::to_string(expected);
  };
  if (head.bfType != kBmpType) return field("bfType", head.bfType, kBmpType);
  if (info.biBitCount != 8) return field("biBitCount", info.biBitCount, 8);
  if (info.biCompression != kBiRgb) return field("biCompression", info.biCompression, kBiRgb);
  if (info.biWidth != width) return field("biWidth", info.biWidth, width);
  if (head.bfOffBits != kRowsOffset) return field("bfOffBits", head.bfOffBits, kRowsOffset);
  const int rows = info.biHeight;
  if (wantedRows && rows != *wantedRows) {
    return field("biHeight", rows, *wantedRows) + " (file of " + std::to_string(bytes.size()) +
           " bytes)";
  }
  // Rows are expected from the bottom up, so a negative height is a fault even when any count is
  // accepted. Zero rows pass.
  if (rows < 0) return field("biHeight", rows, 0);

  // Both sizes count the stored rows with their padding: bfSize is the file's length.
  const std::int64_t pixels = width;
  // Rows are padded to a multiple of four bytes: a width of 5 takes 8, a width of 8 stays 8. The
  // 64-bit type keeps the products below from overflowing on wild header values.
  const std::int64_t padded = (pixels + 3) / 4 * 4;
  if (head.bfSize != kRowsOffset + padded * rows) {
    return field("bfSize", head.bfSize, kRowsOffset + padded * rows) + " for " +
           std::to_string(rows) + " rows";
  }
  if (info.biSizeImage != padded * rows) {
    return field("biSizeImage", info.biSizeImage, padded * rows) + " for " + std::to_string(rows) +
           " rows";
  }
  // The file ends where its headers say: a part of a row that a full disk took is cut.
  if (static_cast<std::int64_t>(bytes.size()) != head.bfSize) {
    return "the file holds " + std::to_string(bytes.size()) + " bytes: not its " +
           std::to_string(rows) + " rows of " + std::to_string(padded) + " bytes after " +
           std::to_string(kRowsOffset);
  }

  if (palette) {
    const std::string fault = PaletteFault(bytes, *palette);
    if (!fault.empty()) return fault;
  }
  if (!allowedPixels.empty()) {
    // Row 0 is the bottom one. Padding bytes are not looked at, since x stops at the width.
    for (int b = 0; b < rows; ++b) {
      const std::size_t start = static_cast<std::size_t>(kRowsOffset + padded * b);
      for (int x = 0; x < width; ++x) {
        const std::uint8_t value = bytes[start + static_cast<std::size_t>(x)];
        bool allowed = false;
        for (const std::uint8_t a : allowedPixels) allowed = allowed || a == value;
        if (!allowed) {
          return "row " + std::to_string(b) + " from the bottom has pixel value " +
                 std::to_string(value) + " at x = " + std::to_string(x) + ": a row not made";
        }
      }
    }
  }

  if (PilPresent()) {
    // PIL opens the file whole at its size; the mode it picks for a palette is its own choice
    // (the palette itself is checked above).
    const std::string expected = std::to_string(width) + " " + std::to_string(rows) + " ";
    const std::string said = PilSays(file);
    // Searching backwards from position 0 makes rfind a test for a prefix.
    if (said.rfind(expected, 0) != 0) return "PIL says \"" + said + "\", not \"" + expected + "\"";
  }
  return "";
}

std::string PartPictureFault(const fs::path& file, int width, int height,
                             const std::vector<std::uint8_t>& allowedPixels) {
  const int rows = HeightInFile(file);
  if (rows <= 0) return "the headers claim " + std::to_string(rows) + " rows";
  // Of 100 rows, 1 to 99 are a part. A full count would mean that the run was not caught in the
  // middle, so the test would have shown nothing.
  if (rows >= height) {
    return "the headers claim every row: unchanged, or the end came after the last";
  }
  // No count is asked for: what matters is that the file agrees with whatever number its headers
  // claim.
  return PictureFault(file, width, std::nullopt, GreyRamp(), allowedPixels);
}

ProgramInTmux::ProgramInTmux() {
  // An array, not a literal, because mkdtemp writes the chosen name over the X's.
  char name[] = "/tmp/vorlax-early-XXXXXX";
  // On failure root_ stays empty, which makes Start return false and the destructor remove
  // nothing.
  if (mkdtemp(name) == nullptr) return;
  root_ = name;
  work_ = root_ / "work";
  fs::create_directory(work_);
}

ProgramInTmux::~ProgramInTmux() {
  // The server goes before the folder, since its socket and the program's working folder lie in
  // there.
  if (session_) Tmux("kill-server");
  // The overload with an error code does not throw on a file system error, which would be fatal in
  // a destructor.
  std::error_code ignored;
  if (!root_.empty()) fs::remove_all(root_, ignored);
}

// Returns the raw status of system, 0 when tmux succeeded. Its output is dropped, so commands
// whose text is wanted go through Output instead.
int ProgramInTmux::Tmux(const std::string& arguments) const {
  return std::system(("tmux -S " + Quoted(socket_) + " " + arguments + " >/dev/null 2>&1").c_str());
}

bool ProgramInTmux::Start(const std::string& environment) {
  if (root_.empty()) return false;
  if (session_) Tmux("kill-server");
  session_ = false;
  // A server of its own for each start: the one just killed may still hold its socket.
  socket_ = (root_ / ("tmux-" + std::to_string(++starts_) + ".sock")).string();
  // Left in place, these would make ProgramId and Ended answer for the run before.
  fs::remove(root_ / "pid.txt");
  fs::remove(root_ / "exit.txt");
  // The shell stays after the program, so that its last words can still be read in the pane.
  const std::string program = "echo $$ > ../pid.txt; exec " + Quoted(std::string(VORLAX_BINARY));
  const std::string shell =
      "sh -c " + Quoted(program) + "; echo EXIT=$? > ../exit.txt; exec sleep 3600";
  // The settings are pasted unquoted on purpose, so that the shell splits them into separate
  // arguments for env.
  const std::string command = "env " + environment + " /bin/sh -c " + Quoted(shell);
  // The empty configuration keeps the user's own tmux settings out of the test.
  session_ = Tmux("-f /dev/null new-session -d -x 100 -y 30 -s vorlax -c " +
                  Quoted(work_.string()) + " " + Quoted(command)) == 0;
  return session_;
}

std::string ProgramInTmux::Pane(bool escapes) const {
  return Output("tmux -S " + Quoted(socket_) + " capture-pane -p " + (escapes ? "-e " : "") +
                "-t vorlax 2>/dev/null");
}

void ProgramInTmux::Type(const std::string& text) const {
  // With -l the text "Enter" is typed as five letters; without it, as in Press, tmux takes it for
  // the key.
  Tmux("send-keys -t vorlax -l " + Quoted(text));
}

void ProgramInTmux::Press(const std::string& key) const {
  Tmux("send-keys -t vorlax " + Quoted(key));
}

bool ProgramInTmux::WaitForText(const std::string& text) const {
  // Looks at the lines shown in the pane now, so a text that wraps onto a second line is not
  // found.
  return WaitUntil([&] { return Pane().find(text) != std::string::npos; },
                   std::chrono::seconds(30));
}

pid_t ProgramInTmux::ProgramId() const {
  pid_t id = 0;
  // An empty file reads as 0, so polling goes on until a positive number is there. After 30
  // seconds without one, the 0 is returned.
  WaitUntil([&] { return (id = std::atoi(FileText(root_ / "pid.txt").c_str())) > 0; },
            std::chrono::seconds(30));
  return id;
}

bool ProgramInTmux::Ended() const {
  // The newline is the last thing echo writes, so a file caught half written does not count as
  // ended.
  return FileText(root_ / "exit.txt").find('\n') != std::string::npos;
}

int ProgramInTmux::ExitCode() const {
  if (!WaitUntil([&] { return Ended(); })) return -1;
  const std::string text = FileText(root_ / "exit.txt");
  // Skips the five characters of the prefix: "EXIT=3" gives 3. The shell reports death by a signal
  // as 128 plus its number, so SIGKILL shows as 137.
  return text.rfind("EXIT=", 0) == 0 ? std::atoi(text.c_str() + 5) : -1;
}
