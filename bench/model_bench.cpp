// Speed of the z-buffer: a model's depth picture per iteration, its triangles a second counted,
// for a fine sphere (1M triangles, most smaller than a pixel) and a knot (fewer, larger ones).
#include <benchmark/benchmark.h>

#include "generators/model.h"
#include "tests/support/model_shapes.h"

namespace {

void DrawDepth(benchmark::State& state, const Mesh& mesh, const ModelView& view) {
  for (auto _ : state) {
    std::vector<std::uint16_t> depths = ModelDepths(mesh, view);
    benchmark::DoNotOptimize(depths.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(mesh.Triangles()));
}

void BM_SphereOf1MTriangles(benchmark::State& state) {
  static const Mesh sphere = UvSphere({0, 0, 0}, 1, 500, 1000);
  ModelView view;
  view.width = 1920;
  view.height = 1080;
  DrawDepth(state, sphere, view);
}
BENCHMARK(BM_SphereOf1MTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KnotTurnedWithPerspective(benchmark::State& state) {
  static const Mesh knot = TrefoilKnot(0.4, 600, 40);
  ModelView view;
  view.width = 1920;
  view.height = 1080;
  view.rotate = {20, 30, 0};
  view.perspective = 40;
  DrawDepth(state, knot, view);
}
BENCHMARK(BM_KnotTurnedWithPerspective)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
