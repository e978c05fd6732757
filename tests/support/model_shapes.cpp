/*
 * Builds triangle meshes of simple shapes as plain lists of corners, nine floats a triangle with
 * no index. A builder computes its points in double, then sends them through AddQuad and
 * AddTriangle, which round to float and keep the corner order that tells a face's front from its
 * back. Corners shared by neighbouring triangles come from the same numbers, so they match exactly
 * and closed shapes have no cracks. Transformed and Joined make new meshes out of finished ones
 * and leave their inputs alone.
 */
#include "tests/support/model_shapes.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace {

constexpr double kPi = 3.14159265358979323846;

void AddTriangle(Mesh& mesh, const Point3& a, const Point3& b, const Point3& c) {
  for (const Point3* p : {&a, &b, &c}) {
    mesh.corners.push_back(static_cast<float>(p->x));
    mesh.corners.push_back(static_cast<float>(p->y));
    mesh.corners.push_back(static_cast<float>(p->z));
  }
}

// The quad a, b, c, d, counter-clockwise seen from the side it faces, as two triangles.
void AddQuad(Mesh& mesh, const Point3& a, const Point3& b, const Point3& c, const Point3& d) {
  // Both halves run the same way round and share the diagonal from a to c, so they face the same
  // side. A quad that is not flat folds along that line.
  AddTriangle(mesh, a, b, c);
  AddTriangle(mesh, a, c, d);
}

void RequireAtLeast(int count, int least, const char* what) {
  if (count < least) throw std::invalid_argument(what);
}

// A surface closed both ways, corner(i, j) for i along and j around, each corner computed once so
// that neighbouring quads share it exactly. The direction along crossed with the direction around
// must point outwards.
template <typename CornerRule>
Mesh ClosedGrid(int along, int around, CornerRule corner) {
  std::vector<Point3> points;
  points.reserve(static_cast<std::size_t>(along) * static_cast<std::size_t>(around));
  for (int i = 0; i < along; ++i) {
    for (int j = 0; j < around; ++j) points.push_back(corner(i, j));
  }
  const auto at = [&](int i, int j) -> const Point3& {
    // The indices wrap, so the last quad of a turn meets the first points again: with 8 around, j
    // = 8 reads j = 0. Computing the corner at a full turn instead could differ in the last bits
    // and open a seam.
    return points.at(static_cast<std::size_t>((i % along) * around + j % around));
  };
  Mesh mesh;
  for (int i = 0; i < along; ++i) {
    for (int j = 0; j < around; ++j)
      AddQuad(mesh, at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
  }
  return mesh;
}

Point3 Plus(const Point3& a, const Point3& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Point3 Times(double k, const Point3& a) {
  return {k * a.x, k * a.y, k * a.z};
}
double Dot(const Point3& a, const Point3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
Point3 Cross(const Point3& a, const Point3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Point3 Unit(const Point3& a) {
  // The vector must not be zero, or the division gives no usable direction.
  return Times(1.0 / std::sqrt(Dot(a, a)), a);
}

// A number in [-1, 1] that depends on nothing but its arguments.
double Scatter(int i, int j, int salt) {
  // i fills the upper half and j the lower. Both pass through an unsigned 32-bit type first, so a
  // negative index does not spread ones over the other half. Only the low three bits of the salt
  // survive the shift, so salts 0 to 7 are distinct.
  std::uint64_t h = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(i)) << 32) ^
                    static_cast<std::uint32_t>(j) ^ (static_cast<std::uint64_t>(salt) << 61);
  // The shifts and multiplications spread every input bit over the word, so neighbouring grid
  // points get unrelated values.
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  // The remainder runs from 0 to 2000, so results go from -1 to 1 in steps of 0.001, and 1000
  // gives 0.
  return static_cast<double>(h % 2001) / 1000.0 - 1.0;
}

}  // namespace

// The mesh has 2 * segments * (rings - 1) triangles: 2 rings of 3 segments give 6, two fans that
// meet at a single ring.
Mesh UvSphere(Point3 centre, double radius, int rings, int segments) {
  RequireAtLeast(rings, 2, "a sphere needs 2 rings");
  RequireAtLeast(segments, 3, "a sphere needs 3 segments");
  // The poles are single points outside the ring table. As rings they would give quads with two
  // equal corners, and so triangles without area.
  const Point3 north = Plus(centre, {0, 0, radius});
  const Point3 south = Plus(centre, {0, 0, -radius});
  // The corners of the rings between the poles, ring k at k / rings of the way from the north.
  std::vector<Point3> points;
  for (int k = 1; k < rings; ++k) {
    const double theta = kPi * k / rings;
    for (int j = 0; j < segments; ++j) {
      const double phi = 2.0 * kPi * j / segments;
      points.push_back(
          Plus(centre, Times(radius, {std::sin(theta) * std::cos(phi),
                                      std::sin(theta) * std::sin(phi), std::cos(theta)})));
    }
  }
  const auto at = [&](int k, int j) -> const Point3& {
    // Ring 1 is the first one stored, hence k - 1. The segment index wraps to close the ring.
    return points.at(static_cast<std::size_t>((k - 1) * segments + j % segments));
  };
  Mesh mesh;
  for (int j = 0; j < segments; ++j) AddTriangle(mesh, north, at(1, j), at(1, j + 1));
  // Quads join each ring to the next one down; with 2 rings there is one ring and this loop does
  // nothing.
  for (int k = 1; k + 1 < rings; ++k) {
    for (int j = 0; j < segments; ++j)
      AddQuad(mesh, at(k, j), at(k + 1, j), at(k + 1, j + 1), at(k, j + 1));
  }
  // The pole stands in the middle here, which turns the order round compared with the northern fan
  // and makes these triangles face outwards too.
  for (int j = 0; j < segments; ++j)
    AddTriangle(mesh, at(rings - 1, j), south, at(rings - 1, j + 1));
  return mesh;
}

Mesh Box(Point3 low, Point3 high) {
  // Corner k has the high x where bit 0 is set, the high y at bit 1, the high z at bit 2.
  std::array<Point3, 8> c;
  for (std::size_t k = 0; k < c.size(); ++k) {
    // Corner 5 is binary 101: high x, low y, high z.
    c.at(k) = {k & 1 ? high.x : low.x, k & 2 ? high.y : low.y, k & 4 ? high.z : low.z};
  }
  // Each face lists its corners counter-clockwise from outside. For +x, 1 to 3 goes along y and 3
  // to 7 along z, and y cross z points to +x. If low and high are swapped on one axis, the box
  // turns inside out.
  constexpr std::array<std::array<std::size_t, 4>, 6> kFaces = {{
      {1, 3, 7, 5},  // +x
      {0, 4, 6, 2},  // -x
      {2, 6, 7, 3},  // +y
      {0, 1, 5, 4},  // -y
      {4, 5, 7, 6},  // +z
      {0, 2, 3, 1},  // -z
  }};
  Mesh mesh;
  for (const auto& f : kFaces) AddQuad(mesh, c.at(f[0]), c.at(f[1]), c.at(f[2]), c.at(f[3]));
  return mesh;
}

Mesh Torus(Point3 centre, double majorRadius, double minorRadius, int majorSegments,
           int minorSegments) {
  RequireAtLeast(majorSegments, 3, "a torus needs 3 segments around its axis");
  RequireAtLeast(minorSegments, 3, "a torus needs 3 segments around its tube");
  // i goes around the axis and j around the tube. At i = j = 0 the first direction is +y and the
  // second +z, whose cross product +x points outwards as ClosedGrid asks.
  return ClosedGrid(majorSegments, minorSegments, [&](int i, int j) {
    const double phi = 2.0 * kPi * i / majorSegments;
    const double theta = 2.0 * kPi * j / minorSegments;
    // The distance from the axis. It stays positive only while the minor radius is below the major
    // one; beyond that the surface passes through itself.
    const double out = majorRadius + minorRadius * std::cos(theta);
    return Plus(centre, {out * std::cos(phi), out * std::sin(phi), minorRadius * std::sin(theta)});
  });
}

Mesh TrefoilKnot(double tubeRadius, int segmentsAlong, int segmentsAround) {
  RequireAtLeast(segmentsAlong, 3, "a knot needs 3 segments along");
  RequireAtLeast(segmentsAround, 3, "a knot needs 3 segments around");
  return ClosedGrid(segmentsAlong, segmentsAround, [&](int i, int j) {
    const double t = 2.0 * kPi * i / segmentsAlong;
    const Point3 p{std::sin(t) + 2 * std::sin(2 * t), std::cos(t) - 2 * std::cos(2 * t),
                   -std::sin(3 * t)};
    // The first derivative of p, and `bend` is the second. All three must be changed together, or
    // the frame no longer fits the curve.
    const Point3 velocity{std::cos(t) + 4 * std::cos(2 * t), -std::sin(t) + 4 * std::sin(2 * t),
                          -3 * std::cos(3 * t)};
    const Point3 bend{-std::sin(t) - 8 * std::sin(2 * t), -std::cos(t) + 8 * std::cos(2 * t),
                      9 * std::sin(3 * t)};
    // The curve's own frame (it bends everywhere), which comes back to itself after a turn.
    const Point3 tangent = Unit(velocity);
    // Takes the part along the tangent out of the bend, which leaves a direction at right angles
    // to the curve. At t = 0 the velocity is (5, 0, -3) and the bend (0, 7, 0), so the normal is
    // +y.
    const Point3 normal = Unit(Plus(bend, Times(-Dot(bend, tangent), tangent)));
    const Point3 side = Cross(normal, tangent);  // so that along x around points outwards
    const double a = 2.0 * kPi * j / segmentsAround;
    // normal and side are perpendicular unit vectors, so each corner lies tubeRadius away from the
    // curve.
    return Plus(
        p, Plus(Times(tubeRadius * std::cos(a), normal), Times(tubeRadius * std::sin(a), side)));
  });
}

Mesh FlatGrid(Point3 corner, int columns, int rows, double cell, double jitter) {
  RequireAtLeast(columns, 1, "a grid needs a column");
  RequireAtLeast(rows, 1, "a grid needs a row");
  std::vector<Point3> points;
  // One more point than cells each way: 3 columns have 4 points a row, so at(1, 2) is point 2 * 4
  // + 1 = 9.
  for (int j = 0; j <= rows; ++j) {
    for (int i = 0; i <= columns; ++i) {
      // Points on the border stay put, so the outline is the same rectangle whatever the jitter.
      const bool inner = i > 0 && i < columns && j > 0 && j < rows;
      // The jitter is a share of a cell: 0.25 with cells of 2 moves a point by at most 0.5 on each
      // axis. Salts 0 and 1 make the two shifts independent.
      const double dx = inner ? jitter * Scatter(i, j, 0) : 0.0;
      const double dy = inner ? jitter * Scatter(i, j, 1) : 0.0;
      points.push_back({corner.x + (i + dx) * cell, corner.y + (j + dy) * cell, corner.z});
    }
  }
  const auto at = [&](int i, int j) -> const Point3& {
    return points.at(static_cast<std::size_t>(j * (columns + 1) + i));
  };
  Mesh mesh;
  // The quads face +z, and the sheet is open: it has neither a back nor sides.
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < columns; ++i)
      AddQuad(mesh, at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
  }
  return mesh;
}

Mesh Frame(Point3 centre, double outer, double hole, double depth) {
  // Written as a negation so that NaN is refused too, since any comparison with it is false.
  if (!(hole > 0 && hole < outer && depth > 0)) throw std::invalid_argument("no such frame");
  // The outline's corners counter-clockwise seen from the front, at a half size, front or back.
  constexpr std::array<std::array<double, 2>, 4> kTurn = {{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
  // z is only a side, 1 for the front and -1 for the back, and is scaled by half the depth. k
  // wraps, so corner 4 is corner 0.
  const auto corner = [&](int k, double half, double z) {
    const auto& s = kTurn.at(static_cast<std::size_t>(k % 4));
    return Plus(centre, {s[0] * half, s[1] * half, z * depth / 2});
  };
  Mesh mesh;
  // Each side adds a strip of the front, of the back, of the outer wall and of the hole's wall, 32
  // triangles in all. The back strip runs the opposite way round from the front one so that it
  // faces -z.
  for (int k = 0; k < 4; ++k) {
    const Point3 frontOut = corner(k, outer / 2, 1), frontOutNext = corner(k + 1, outer / 2, 1);
    const Point3 frontIn = corner(k, hole / 2, 1), frontInNext = corner(k + 1, hole / 2, 1);
    const Point3 backOut = corner(k, outer / 2, -1), backOutNext = corner(k + 1, outer / 2, -1);
    const Point3 backIn = corner(k, hole / 2, -1), backInNext = corner(k + 1, hole / 2, -1);
    AddQuad(mesh, frontOut, frontOutNext, frontInNext, frontIn);
    AddQuad(mesh, backOut, backIn, backInNext, backOutNext);
    AddQuad(mesh, backOut, backOutNext, frontOutNext, frontOut);
    AddQuad(mesh, backIn, frontIn, frontInNext, backInNext);  // facing into the hole
  }
  return mesh;
}

Mesh OverlappingBoxes() {
  // The boxes share the space from (-0.5, -0.5, -0.5) to (0.5, 0.5, 0). Nothing is merged, so the
  // faces inside the other box stay in the mesh.
  return Joined({Box({-1, -1, -1}, {0.5, 0.5, 0}), Box({-0.5, -0.5, -0.5}, {1, 1, 0.5})});
}

// Turns about the x axis, then y, then z, all through the origin, and only then moves. With 90
// degrees about z, (1, 0, 0) becomes (0, 1, 0) before the offset; another order would give other
// results.
Mesh Transformed(const Mesh& mesh, std::array<double, 3> degrees, Point3 offset) {
  std::array<double, 3> cosines{}, sines{};
  for (std::size_t k = 0; k < 3; ++k) {
    cosines.at(k) = std::cos(degrees.at(k) * kPi / 180.0);
    sines.at(k) = std::sin(degrees.at(k) * kPi / 180.0);
  }
  Mesh moved;
  const std::span<const float> corners = mesh.Corners();
  moved.corners.reserve(corners.size());
  for (std::size_t k = 0; k + 2 < corners.size(); k += 3) {
    double x = corners[k], y = corners[k + 1], z = corners[k + 2];
    // Held aside because the next line still needs the old y; x1 and x2 serve the same purpose.
    const double y1 = y * cosines[0] - z * sines[0];  // about x
    z = y * sines[0] + z * cosines[0];
    y = y1;
    const double x1 = x * cosines[1] + z * sines[1];  // about y
    z = -x * sines[1] + z * cosines[1];
    x = x1;
    const double x2 = x * cosines[2] - y * sines[2];  // about z
    y = x * sines[2] + y * cosines[2];
    x = x2;
    // Equal corners go through the same arithmetic and stay equal, so a closed mesh is still
    // closed after the move.
    moved.corners.push_back(static_cast<float>(x + offset.x));
    moved.corners.push_back(static_cast<float>(y + offset.y));
    moved.corners.push_back(static_cast<float>(z + offset.z));
  }
  return moved;
}

// Appends the triangles in the order of the parts without welding or cutting them; an empty list
// gives an empty mesh.
Mesh Joined(const std::vector<Mesh>& parts) {
  Mesh joined;
  for (const Mesh& part : parts) {
    const std::span<const float> corners = part.Corners();
    joined.corners.insert(joined.corners.end(), corners.begin(), corners.end());
  }
  return joined;
}
