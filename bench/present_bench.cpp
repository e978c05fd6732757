// What showing the picture costs while it is drawn: every pixel of the largest mode written
// through WritePixel with no presenter, with the headless one, and with a real window when a
// display is reachable.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "display/graphics.h"
#include "platform/headless_presenter.h"
#include "platform/sdl_window_presenter.h"

namespace {

namespace fs = std::filesystem;

// The driver files come from the source tree (found beside this file); the screen is opened in
// a scratch folder.
class DriverFolder {
 public:
  DriverFolder() {
    previous_ = fs::current_path();
    path_ = fs::temp_directory_path() / "vorlax-present-bench";
    fs::create_directories(path_);
    const fs::path data = fs::path(__FILE__).parent_path().parent_path() / "data";
    for (const char* name : {"SVGA256.BGI", "SVGA16.BGI"}) {
      fs::copy_file(data / name, path_ / name, fs::copy_options::overwrite_existing);
    }
    fs::current_path(path_);
  }
  ~DriverFolder() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
    fs::remove_all(path_, ignored);
  }

 private:
  fs::path previous_, path_;
};

void DrawWholeScreen(benchmark::State& state, Presenter* presenter) {
  DriverFolder folder;
  InstallPresenter(presenter);
  OpenGraphicsScreen("SVGA256", 6);
  if (!GraphicsScreenOpen()) {
    state.SkipWithError("no driver file");
    return;
  }
  const int width = ScreenMaxX() + 1, height = ScreenMaxY() + 1;
  int colour = 0;
  for (auto _ : state) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) WritePixel(x, y, (x + y + colour) & 255);
    }
    ++colour;
  }
  state.SetItemsProcessed(state.iterations() * width * height);
  CloseGraphicsScreen();
  InstallPresenter(nullptr);
}

void BM_NoPresenter(benchmark::State& state) {
  DrawWholeScreen(state, nullptr);
}

void BM_HeadlessPresenter(benchmark::State& state) {
  HeadlessPresenter headless;
  DrawWholeScreen(state, &headless);
  state.counters["frames"] = static_cast<double>(headless.Frames());
}

void BM_SdlWindowPresenter(benchmark::State& state) {
  std::unique_ptr<SdlWindowPresenter> window = SdlWindowPresenter::Create();
  if (!window) {
    state.SkipWithError("no display reachable");
    return;
  }
  DrawWholeScreen(state, window.get());
}

}  // namespace

BENCHMARK(BM_NoPresenter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeadlessPresenter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdlWindowPresenter)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
