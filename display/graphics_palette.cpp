// The colours: the default palettes of both kinds, the 6-bit DAC, the 16 EGA palette entries,
// and the 8-bit colours handed to the presenter.
#include <utility>

#include "display/graphics_state.h"

namespace {

// The EGA colour values the 16 entries hold after a reset: the standard 16 colours, brown
// being the one that is not simply its index.
constexpr std::array<std::uint8_t, 16> kDefaultPalette16 = {0,  1,  2,  3,  4,  5,  20, 7,
                                                            56, 57, 58, 59, 60, 61, 62, 63};

// An EGA colour value in the rgbRGB layout: the upper-case bits give two thirds of a component,
// the lower-case ones one third.
constexpr DacColour EgaColour(int value) {
  auto component = [value](int high, int low) {
    return static_cast<std::uint8_t>(((value >> high) & 1) * 42 + ((value >> low) & 1) * 21);
  };
  return DacColour{component(2, 5), component(1, 4), component(0, 3)};
}

// The 256-colour start palette in the usual PC layout: the 16 standard colours, a 16-step grey
// ramp, then nine rings of 24 hues (three brightnesses, each strong, pale and paler), then black.
std::array<DacColour, 256> DefaultPalette256() {
  std::array<DacColour, 256> dac{};
  for (int i = 0; i < 16; ++i)
    dac.at(static_cast<std::size_t>(i)) = EgaColour(kDefaultPalette16.at(i));
  for (int i = 0; i < 16; ++i) {
    const auto grey = static_cast<std::uint8_t>((i * 63 + 7) / 15);
    dac.at(static_cast<std::size_t>(16 + i)) = DacColour{grey, grey, grey};
  }
  std::size_t next = 32;
  for (int high : {63, 28, 16}) {
    // How far the weakest component is raised towards the strongest: none, half, five sevenths.
    for (auto [numerator, denominator] : {std::pair{0, 1}, std::pair{1, 2}, std::pair{5, 7}}) {
      const int low = high * numerator / denominator;
      auto step = [&](int k) { return static_cast<std::uint8_t>(low + (high - low) * k / 4); };
      // Around the colour circle from blue: red rises, blue falls, green rises, red falls,
      // blue rises, green falls, four steps each.
      for (int segment = 0; segment < 6; ++segment) {
        for (int k = 0; k < 4; ++k) {
          const std::uint8_t up = step(k), down = step(4 - k), top = step(4), bottom = step(0);
          DacColour c;
          switch (segment) {
            case 0:
              c = {up, bottom, top};
              break;
            case 1:
              c = {top, bottom, down};
              break;
            case 2:
              c = {top, up, bottom};
              break;
            case 3:
              c = {down, top, bottom};
              break;
            case 4:
              c = {bottom, top, up};
              break;
            default:
              c = {bottom, down, top};
              break;
          }
          dac.at(next++) = c;
        }
      }
    }
  }
  return dac;  // 248..255 stay black
}

std::uint8_t EightBit(std::uint8_t sixBit) {
  return static_cast<std::uint8_t>((sixBit * 255 + 31) / 63);
}

PresenterColour Shown(const DacColour& c) {
  return PresenterColour{EightBit(c.red), EightBit(c.green), EightBit(c.blue)};
}

}  // namespace

void LoadDefaultPalette() {
  static const std::array<DacColour, 256> kDefault256 = DefaultPalette256();
  Device.dac = kDefault256;
  Device.palette16 = kDefaultPalette16;
}

std::array<PresenterColour, 256> ShownPalette() {
  std::array<PresenterColour, 256> shown{};
  if (!Device.open) return shown;
  if (Device.sixteenColours) {
    // Only 0..15 reach the framebuffer; the rest repeat them so that any index is safe.
    for (std::size_t i = 0; i < shown.size(); ++i) {
      shown[i] = Shown(EgaColour(Device.palette16.at(i & 15)));
    }
  } else {
    for (std::size_t i = 0; i < shown.size(); ++i) shown[i] = Shown(Device.dac[i]);
  }
  return shown;
}

void SetDacColour(int index, int red, int green, int blue) {
  // The 16-colour kind shows its colours through SetPalette16 alone.
  if (!Device.open || Device.sixteenColours || index < 0 || index > 255) return;
  Device.dac.at(static_cast<std::size_t>(index)) =
      DacColour{static_cast<std::uint8_t>(red & 63), static_cast<std::uint8_t>(green & 63),
                static_cast<std::uint8_t>(blue & 63)};
  NoteDrawing();
}

void SetPalette16(int entry, int value) {
  // Values above 63 keep their low six bits, as the EGA palette register does.
  if (!Device.open || !Device.sixteenColours || entry < 0 || entry > 15) return;
  Device.palette16.at(static_cast<std::size_t>(entry)) = static_cast<std::uint8_t>(value & 63);
  NoteDrawing();
}

PresenterColour ScreenColour(int index) {
  if (!Device.open || index < 0 || index > 255) return PresenterColour{};
  const auto i = static_cast<std::size_t>(index);
  if (Device.sixteenColours) return Shown(EgaColour(Device.palette16.at(i & 15)));
  return Shown(Device.dac.at(i));
}
