// Writes the model that scripts/bench-model.sh times: a trefoil knot of 1,000,000 triangles as a
// binary STL (50 MB), most of them smaller than a pixel at 1920 x 1080.
#include <cstdio>
#include <exception>

#include "tests/support/model_shapes.h"
#include "tests/support/model_writers.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_bench_model OUT.stl\n");
    return 2;
  }
  try {
    WriteModel(argv[1], TrefoilKnot(0.4, 2500, 200), ModelFormat::kStlBinary);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "make_bench_model: %s\n", failure.what());
    return 1;
  }
  return 0;
}
