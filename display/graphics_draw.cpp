// Outlines and filled shapes: boxes, circles, discs and wedges.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <utility>
#include <vector>

#include "display/graphics_state.h"

namespace {

// Larger radii draw nothing: they keep the ellipse arithmetic well inside 64 bits and the
// outline short enough to walk.
constexpr int kMaxRadius = 16384;

// A point of the outline drawn with the line thickness in use: one pixel, or a 3 x 3 square
// centred on it, so thick lines are 3 pixels wide and centred on the thin one.
void PlotOutline(long long x, long long y, std::uint8_t colour) {
  if (Device.thickness == 3) {
    FillClippedRect(x - 1, y - 1, x + 1, y + 1, colour);
  } else {
    PlotPixel(x, y, colour);
  }
}

void DrawLine(long long x0, long long y0, long long x1, long long y1, std::uint8_t colour) {
  const long long dx = std::llabs(x1 - x0), dy = -std::llabs(y1 - y0);
  const long long sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  long long error = dx + dy;
  for (;;) {
    PlotOutline(x0, y0, colour);
    if (x0 == x1 && y0 == y1) return;
    const long long twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x0 += sx;
    }
    if (twice <= dx) {
      error += dx;
      y0 += sy;
    }
  }
}

struct Offset {
  long long dx, dy;
};

// The outline of an ellipse in the first quadrant, from (0, ry) to (rx, 0), each step to an
// 8-connected neighbour (midpoint algorithm, decisions scaled by 4 to stay in integers).
std::vector<Offset> QuarterEllipse(long long rx, long long ry) {
  std::vector<Offset> points;
  const long long rx2 = rx * rx, ry2 = ry * ry;
  long long x = 0, y = ry;
  long long px = 0, py = 2 * rx2 * y;
  points.push_back({x, y});
  long long decision = 4 * ry2 - 4 * rx2 * ry + rx2;
  while (px < py) {
    ++x;
    px += 2 * ry2;
    if (decision < 0) {
      decision += 4 * (ry2 + px);
    } else {
      --y;
      py -= 2 * rx2;
      decision += 4 * (ry2 + px - py);
    }
    points.push_back({x, y});
  }
  decision = ry2 * (4 * x * x + 4 * x + 1) + 4 * rx2 * (y - 1) * (y - 1) - 4 * rx2 * ry2;
  while (y > 0) {
    --y;
    py -= 2 * rx2;
    if (decision > 0) {
      decision += 4 * (rx2 - py);
    } else {
      ++x;
      px += 2 * ry2;
      decision += 4 * (rx2 - py + px);
    }
    points.push_back({x, y});
  }
  // Very flat ellipses reach the axis before the end of their width.
  while (x < rx) points.push_back({++x, 0});
  return points;
}

// For each row 0..ry off the centre, how far the ellipse reaches sideways.
std::vector<long long> RowReach(const std::vector<Offset>& quarter, long long ry) {
  std::vector<long long> reach(static_cast<std::size_t>(ry) + 1, 0);
  for (const Offset& p : quarter) {
    long long& r = reach.at(static_cast<std::size_t>(p.dy));
    r = std::max(r, p.dx);
  }
  return reach;
}

template <typename Keep>
void PlotQuarters(long long x, long long y, const std::vector<Offset>& quarter, std::uint8_t colour,
                  Keep keep) {
  for (const Offset& p : quarter) {
    for (auto [sx, sy] : {std::pair{1, 1}, std::pair{-1, 1}, std::pair{1, -1}, std::pair{-1, -1}}) {
      if (keep(sx * p.dx, sy * p.dy)) PlotOutline(x + sx * p.dx, y + sy * p.dy, colour);
    }
  }
}

bool RadiusUsable(long long r) {
  return r >= 0 && r <= kMaxRadius;
}

long long VerticalRadius(long long r) {
  return r * Device.aspect / 10000;
}

int Modulo360(long long angle) {
  return static_cast<int>(((angle % 360) + 360) % 360);
}

// A sector of an ellipse: from `start` degrees counter-clockwise through `span` degrees. Angles
// are those of the circle the ellipse is squeezed from, so the edges meet the arc where the
// outline puts them.
struct Sector {
  long long rx, ry;
  int start;
  long long span;  // 0..359, or 360 for the whole ellipse

  // Offsets are on screen: dy grows downwards.
  bool Holds(long long dx, long long dy) const {
    if (span >= 360 || (dx == 0 && dy == 0)) return true;
    const double up = static_cast<double>(-dy), across = static_cast<double>(dx);
    const bool round = rx == 0 || ry == 0;
    double degrees = std::atan2(round ? up : up * static_cast<double>(rx),
                                round ? across : across * static_cast<double>(ry)) *
                     180.0 / std::numbers::pi;
    double offset = std::fmod(degrees - start + 720.0, 360.0);
    return offset <= static_cast<double>(span) + 1e-9;
  }

  Offset Edge(long long degrees) const {
    const double radians = static_cast<double>(degrees) * std::numbers::pi / 180.0;
    return Offset{std::llround(static_cast<double>(rx) * std::cos(radians)),
                  -std::llround(static_cast<double>(ry) * std::sin(radians))};
  }
};

}  // namespace

void DrawBox(int x1, int y1, int x2, int y2) {
  if (!Device.open) return;
  const long long left = std::min(x1, x2), right = std::max(x1, x2);
  const long long top = std::min(y1, y2), bottom = std::max(y1, y2);
  const long long half = Device.thickness == 3 ? 1 : 0;
  const std::uint8_t c = Device.drawColour;
  FillClippedRect(left - half, top - half, right + half, top + half, c);
  FillClippedRect(left - half, bottom - half, right + half, bottom + half, c);
  FillClippedRect(left - half, top - half, left + half, bottom + half, c);
  FillClippedRect(right - half, top - half, right + half, bottom + half, c);
  NoteDrawing();
}

void FillBox(int x1, int y1, int x2, int y2) {
  if (!Device.open) return;
  FillClippedRect(x1, y1, x2, y2, Device.fillColour);
  NoteDrawing();
}

void DrawCircle(int x, int y, int radius) {
  if (!Device.open || !RadiusUsable(radius)) return;
  const auto quarter = QuarterEllipse(radius, VerticalRadius(radius));
  PlotQuarters(x, y, quarter, Device.drawColour, [](long long, long long) { return true; });
  NoteDrawing();
}

void FillDisc(int x, int y, int radiusX, int radiusY) {
  if (!Device.open || !RadiusUsable(radiusX) || !RadiusUsable(radiusY)) return;
  const auto quarter = QuarterEllipse(radiusX, radiusY);
  const auto reach = RowReach(quarter, radiusY);
  for (long long dy = -radiusY; dy <= radiusY; ++dy) {
    const long long r = reach.at(static_cast<std::size_t>(std::llabs(dy)));
    FillClippedRect(x - r, y + dy, x + r, y + dy, Device.fillColour);
  }
  PlotQuarters(x, y, quarter, Device.drawColour, [](long long, long long) { return true; });
  NoteDrawing();
}

void FillWedge(int x, int y, int startAngle, int endAngle, int radius) {
  if (!Device.open || !RadiusUsable(radius)) return;
  const long long rx = radius, ry = VerticalRadius(radius);
  long long span = static_cast<long long>(endAngle) - startAngle;
  span = span >= 360 ? 360 : Modulo360(span);
  const Sector sector{rx, ry, Modulo360(startAngle), span};

  const auto quarter = QuarterEllipse(rx, ry);
  const auto reach = RowReach(quarter, ry);
  // Only the rows and columns on the screen are visited, whatever the radius.
  const long long firstRow = std::max(-ry, -static_cast<long long>(y));
  const long long lastRow = std::min(ry, static_cast<long long>(Device.height) - 1 - y);
  for (long long dy = firstRow; dy <= lastRow; ++dy) {
    const long long r = reach.at(static_cast<std::size_t>(std::llabs(dy)));
    const long long first = std::max(-r, -static_cast<long long>(x));
    const long long last = std::min(r, static_cast<long long>(Device.width) - 1 - x);
    for (long long dx = first; dx <= last; ++dx) {
      if (sector.Holds(dx, dy)) PlotPixel(x + dx, y + dy, Device.fillColour);
    }
  }

  const std::uint8_t c = Device.drawColour;
  PlotQuarters(x, y, quarter, c, [&](long long dx, long long dy) { return sector.Holds(dx, dy); });
  if (span < 360) {
    for (long long angle : {static_cast<long long>(sector.start), sector.start + span}) {
      const Offset edge = sector.Edge(angle);
      DrawLine(x, y, x + edge.dx, y + edge.dy, c);
    }
  }
  NoteDrawing();
}
