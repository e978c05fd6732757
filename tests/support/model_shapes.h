#pragma once
// Meshes built from a few numbers, for the tests of the model reader and its z-buffer and for the
// sample models. Every closed shape is wound counter-clockwise seen from outside, and corners
// that neighbouring triangles share are the same floats, so that edges meet exactly. The same
// numbers give the same mesh, float for float.
#include <array>
#include <vector>

#include "generators/model.h"

struct Point3 {
  double x = 0, y = 0, z = 0;
};

// A sphere of `rings` bands from pole to pole (at least 2) and `segments` around (at least 3).
// Its poles are on the z axis, so the point nearest the viewer, centre + (0, 0, radius), is a
// corner.
Mesh UvSphere(Point3 centre, double radius, int rings, int segments);

// The box between two opposite corners, its faces along the axes: 12 triangles.
Mesh Box(Point3 low, Point3 high);

// A ring around the z axis through `centre` (its hole faces the viewer): `majorSegments` around
// the axis, `minorSegments` around the tube (each at least 3).
Mesh Torus(Point3 centre, double majorRadius, double minorRadius, int majorSegments,
           int minorSegments);

// A tube of `tubeRadius` along the trefoil (sin t + 2 sin 2t, cos t - 2 cos 2t, -sin 3t), which
// spans about 6 units across and 2 in depth: `segmentsAlong` the curve (at least 3),
// `segmentsAround` the tube (at least 3). A radius up to 0.5 keeps the strands apart.
Mesh TrefoilKnot(double tubeRadius, int segmentsAlong, int segmentsAround);

// A flat sheet at depth `z` facing the viewer: `columns` x `rows` squares of side `cell` from
// `corner` (its low x and y) on, two triangles each. `jitter` (below 0.25) moves every inner
// corner by up to that fraction of a cell, the same way each time, so that the shared edges run
// aslant; the outline stays the rectangle.
Mesh FlatGrid(Point3 corner, int columns, int rows, double cell, double jitter = 0);

// A square frame around the z axis through `centre`: a box `outer` wide and high and `depth`
// deep with a square hole `hole` wide through it from front to back (hole < outer).
Mesh Frame(Point3 centre, double outer, double hole, double depth);

// Two boxes that pass through each other: the back one from (-1, -1, -1) to (0.5, 0.5, 0), the
// front one from (-0.5, -0.5, -0.5) to (1, 1, 0.5). Where both are seen, the front one's face at
// z = 0.5 is nearest; the back one's face at z = 0 shows only where the front one is not.
Mesh OverlappingBoxes();

// The mesh turned by `degrees` about x, then y, then z (right-handed, as ModelView turns it),
// then moved by `offset`.
Mesh Transformed(const Mesh& mesh, std::array<double, 3> degrees, Point3 offset = {});

// The triangles of every part, in order.
Mesh Joined(const std::vector<Mesh>& parts);
