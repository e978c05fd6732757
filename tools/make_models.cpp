// Writes our own sample models into a folder as binary STL, for the demo folder beside the
// sample pictures: "torus.stl", a ring tilted back so that its hole and its sides show from the
// front, and "knot.stl", a tube along a trefoil knot. Each is some ten thousand triangles: smooth
// in a depth picture, quick to read.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "tests/support/model_shapes.h"
#include "tests/support/model_writers.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_models <folder>\n");
    return 2;
  }
  try {
    const fs::path folder(argv[1]);
    fs::create_directories(folder);
    const Mesh torus = Transformed(Torus({}, 3.0, 1.2, 96, 48), {-30, 15, 0});
    WriteModel(folder / "torus.stl", torus, ModelFormat::kStlBinary);
    // A tube of 0.42 leaves the strands, at least 1.2 apart along the knot, a gap between them.
    WriteModel(folder / "knot.stl", TrefoilKnot(0.42, 288, 24), ModelFormat::kStlBinary);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
