// The standard depth shapes, drawn on the graphics screen from a small menu. A pixel's colour is
// its depth; every shape is laid out from the screen size of the video mode in use.
#include "generators/shapes.h"

#include <array>
#include <chrono>
#include <cmath>
#include <string>
#include <string_view>
#include <thread>

#include "display/graphics.h"
#include "shell/console.h"
#include "shell/random.h"

namespace {

constexpr int kMenuColour = 100;
constexpr int kMenuScale = 2;
constexpr int kMessageDepth = 10;
constexpr std::array<std::string_view, 8> kMenuLines = {"Options",   "(D)oughnut",    "(S)phere",
                                                        "(P)yramid", "(W)aves",       "(C)olumns",
                                                        "(M)essage", "(T)est Pattern"};

// Nearest integer, an exact half to the even neighbour (the default rounding mode).
int Round(double value) {
  return static_cast<int>(std::nearbyint(value));
}

void ShowMenu() {
  SetLineThickness(3);
  SetTextScale(kMenuScale);
  SetDrawColour(kMenuColour);
  const int lineHeight = TextLineHeight(kMenuLines.front()) + 2;
  for (std::size_t k = 0; k < kMenuLines.size(); ++k) {
    DrawText(0, static_cast<int>(k) * lineHeight, kMenuLines.at(k));
  }
}

// A ring, circular in cross-section: circles from radius 3a in to a, deepest on radius 2a.
void DrawDoughnut(int w, int h) {
  const int a = h / 7;
  const int b = 2 * a;
  for (int i = 0; i <= 314; ++i) {
    const double t = i / 100.0;
    SetDrawColour(Round(a * std::sin(t) / 3));
    DrawCircle(w / 2, h / 2, Round(b + a * std::cos(t)));
  }
}

// A dome: shrinking circles, each drawn over the outer ones and a little higher.
void DrawSphere(int w, int h) {
  const double r = h * 0.45;
  for (int i = 0; i <= 314; ++i) {
    const double t = i / 200.0;
    SetDrawColour(Round(r * std::sin(t) / 10 + 10));
    DrawCircle(w / 2, h / 2, Round(r * std::cos(t)));
  }
}

// Nested squares from the outside in; the 3-pixel outlines overlap, so the pyramid is solid.
void DrawPyramid(int w, int h) {
  const int cx = w / 2;
  const int cy = h / 2;
  const int half = h / 2;
  for (int i = half; i >= 0; --i) {
    SetDrawColour(30 - (i * 30) / half);
    DrawBox(cx - i, cy - i, cx + i, cy + i);
  }
}

void DrawWaves(int w, int h) {
  for (int x = 0; x <= w; ++x) {
    for (int y = 0; y <= h; ++y) {
      const double bump = std::cos(x / 64.0) * std::sin(y / 64.0);
      WritePixel(x, y, Round(bump * bump * 16));
    }
  }
}

// 90 flat-topped discs at random places; later discs stand higher and cover earlier ones.
void DrawColumns(int w, int h) {
  for (int i = 1; i <= 90; ++i) {
    // Three draws in this order, so a seed always gives the same columns.
    const int r = Random(50);
    const int x = Random(w);
    const int y = Random(h);
    const int depth = Round(i / 3.0);
    SetDrawColour(depth);
    SetSolidFill(depth);
    FillDisc(x, y, r, r);
  }
}

// The typed line as a raised plate in large letters; glyphs that would cross the screen edge are
// left out by the device, so a long line keeps its middle.
void DrawMessage(int w, int h, const std::optional<std::string>& message) {
  SetTextAlign(HorizontalAlign::Centre, VerticalAlign::Centre);
  SetDrawColour(kMenuColour);
  DrawText(w / 2, h / 2, "Write a short Message");
  PresentFrame();
  std::string line;
  if (message) {
    line = TypedLine(*message, 255);
  } else {
    // Lets the shape key go before the line is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    line = ReadLine(255);
  }
  if (line.empty()) line = "VORLAX";
  ClearScreen();
  SetDrawColour(kMessageDepth);
  SetTextScale(w / 64);
  DrawText(w / 2, h / 2, line);
}

// 16 x 16 boxes of all 256 colours: +1 to the right, +16 downwards.
void DrawTestPattern(int w, int h) {
  const int boxWidth = (w + 1) / 16;
  const int boxHeight = (h + 1) / 16;
  for (int a = 0; a < 16; ++a) {
    for (int b = 0; b < 16; ++b) {
      SetSolidFill(16 * b + a);
      FillBox(a * boxWidth, b * boxHeight, (a + 1) * boxWidth, (b + 1) * boxHeight);
    }
  }
}

}  // namespace

void DrawDepthShape(const ShapeAnswers& answers) {
  // Every shape is sized from the screen; without one there is nothing to draw on or to ask with.
  if (!GraphicsScreenOpen()) return;
  ShowMenu();
  const int key = answers.key ? *answers.key : ReadUpperKey();
  ClearScreen();
  const int w = ScreenMaxX();
  const int h = ScreenMaxY();
  switch (key) {
    case 'D':
      DrawDoughnut(w, h);
      break;
    case 'S':
      DrawSphere(w, h);
      break;
    case 'P':
      DrawPyramid(w, h);
      break;
    case 'W':
      DrawWaves(w, h);
      break;
    case 'C':
      DrawColumns(w, h);
      break;
    case 'M':
      DrawMessage(w, h, answers.message);
      break;
    case 'T':
      DrawTestPattern(w, h);
      break;
    default:
      break;  // no shape: the cleared screen is a picture of depth 0
  }
}
