// What showing the picture costs while it is drawn: every pixel of the largest mode (1280 x 1024)
// written through WritePixel with no presenter, with the headless one, and with a real window
// when a display is reachable (make bench starts a virtual one when there is none). The device
// paces the frames itself, so the window should cost little more than the headless presenter;
// the "present_share" counter tells what part of the drawing time went into presenting.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "display/graphics.h"
#include "platform/backends/desktop_module.h"
#include "platform/backends/headless_presenter.h"
#include "shell/settings.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kLargestMode = 6;  // 1280 x 1024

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

// Passes everything on to the presenter it wraps, counting the frames and the time they took.
class TimedPresenter : public Presenter {
 public:
  explicit TimedPresenter(Presenter* inner) : inner_(inner) {}
  void Open(int width, int height) override { inner_->Open(width, height); }
  void Close() override { inner_->Close(); }
  void Present(std::span<const std::uint8_t> pixels, int width, int height,
               const std::array<PresenterColour, 256>& palette) override {
    const auto start = Clock::now();
    inner_->Present(pixels, width, height, palette);
    spent += Clock::now() - start;
    ++frames;
  }
  void WaitFrame() override { inner_->WaitFrame(); }

  long frames = 0;
  Clock::duration spent{};

 private:
  Presenter* inner_;
};

// One window for the whole run: SDL's video is set up once, as in the program. Nothing where
// none comes up.
PictureWindow* Window() {
  static const std::unique_ptr<WindowThread> window = [] {
    std::unique_ptr<WindowThread> opened = OpenDesktopWindow(nullptr);
    if (opened && !opened->WindowCameUp()) opened.reset();
    return opened;
  }();
  return window.get();
}

void DrawScreen(int width, int height, int colour) {
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) WritePixel(x, y, (x + y + colour) & 255);
  }
}

void DrawWholeScreen(benchmark::State& state, Presenter* presenter) {
  DriverFolder folder;
  std::unique_ptr<TimedPresenter> timed;
  if (presenter) timed = std::make_unique<TimedPresenter>(presenter);
  InstallPresenter(timed.get());
  OpenGraphicsScreen(kScreenSvga256, kLargestMode);
  if (!GraphicsScreenOpen()) {
    state.SkipWithError("no driver file");
    InstallPresenter(nullptr);
    return;
  }
  const int width = ScreenMaxX() + 1, height = ScreenMaxY() + 1;
  // A new window's first frames set its renderer up; that is paid once per screen, not per
  // picture, so one picture is drawn before the timing starts.
  DrawScreen(width, height, 0);
  PresentFrame();
  if (timed) {
    timed->frames = 0;
    timed->spent = {};
  }

  int colour = 1;
  const auto start = Clock::now();
  for (auto _ : state) {
    DrawScreen(width, height, colour++);
  }
  const auto elapsed = Clock::now() - start;
  state.SetItemsProcessed(state.iterations() * width * height);
  if (timed) {
    state.counters["frames"] = static_cast<double>(timed->frames);
    state.counters["present_share"] =
        std::chrono::duration<double>(timed->spent) / std::chrono::duration<double>(elapsed);
  }
  CloseGraphicsScreen();
  InstallPresenter(nullptr);
}

void BM_NoPresenter(benchmark::State& state) {
  DrawWholeScreen(state, nullptr);
}

void BM_HeadlessPresenter(benchmark::State& state) {
  HeadlessPresenter headless;
  DrawWholeScreen(state, &headless);
}

void BM_SdlWindowPresenter(benchmark::State& state) {
  if (!Window()) {
    state.SkipWithError("skipped: no display reachable (make bench runs it under Xvfb)");
    return;
  }
  DrawWholeScreen(state, Window());
}

// One whole new frame handed to a presenter: what the device pays at most once per frame
// interval. Two frames take turns, so that every one differs in every row from the one before.
void PresentFrames(benchmark::State& state, Presenter& presenter) {
  constexpr int kWidth = 1280, kHeight = 1024;
  std::array<std::vector<std::uint8_t>, 2> frames;
  for (std::size_t k = 0; k < frames.size(); ++k) {
    frames[k].resize(static_cast<std::size_t>(kWidth) * kHeight);
    for (std::size_t i = 0; i < frames[k].size(); ++i) {
      frames[k][i] = static_cast<std::uint8_t>(i * 7 + k);
    }
  }
  std::array<PresenterColour, 256> palette{};
  for (int i = 0; i < 256; ++i) {
    const auto level = static_cast<std::uint8_t>(i);
    palette.at(static_cast<std::size_t>(i)) = PresenterColour{level, level, level};
  }
  presenter.Open(kWidth, kHeight);
  presenter.Present(frames[0], kWidth, kHeight, palette);  // the window's set-up, untimed
  std::size_t next = 1;
  for (auto _ : state) {
    presenter.Present(frames[next], kWidth, kHeight, palette);
    next ^= 1;
  }
  presenter.Close();
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_PresentFrameHeadless(benchmark::State& state) {
  HeadlessPresenter headless;
  PresentFrames(state, headless);
}

void BM_PresentFrameWindow(benchmark::State& state) {
  if (!Window()) {
    state.SkipWithError("skipped: no display reachable (make bench runs it under Xvfb)");
    return;
  }
  PresentFrames(state, *Window());
}

}  // namespace

BENCHMARK(BM_NoPresenter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeadlessPresenter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdlWindowPresenter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresentFrameHeadless)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresentFrameWindow)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
