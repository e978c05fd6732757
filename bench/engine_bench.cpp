// Speed of the engine: one hidden row per iteration for each algorithm, and whole hide runs of
// the largest input against a plain copy of it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bitmap/bmp.h"
#include "bitmap/row_reader.h"
#include "display/graphics.h"
#include "engine/algorithms.h"
#include "engine/hide.h"
#include "engine/hsr.h"
#include "engine/rows.h"
#include "platform/backends/headless_presenter.h"
#include "platform/console_backend.h"
#include "platform/files.h"
#include "shell/console.h"
#include "shell/records.h"
#include "shell/settings.h"

namespace {

std::array<std::uint8_t, kRowBufferSize> patternSource{};
std::array<std::uint8_t, kRowBufferSize> inputSource{};

// A row through a torus of depths up to 40 and a 100-pixel pattern, as the samples make them.
void PrepareRow(int algorithm, int width) {
  ResetProgramRecords();
  CurrentSettings.ScreenMode = kScreenDiskVid;  // the engine alone, no drawing
  CurrentSettings.Algorithm = kAlgorithms.at(static_cast<std::size_t>(algorithm)).name;
  CurrentSettings.ViewStyle = "NORMAL";
  CurrentSettings.ZScale = 1.0;
  CurrentSettings.RepeatScale = 100;
  CurrentSettings.PatternWidth = 100;
  CurrentRow = RowGeometry{width, width / 2, 50, 0};
  for (int x = 0; x < 100; ++x) patternSource.at(x) = static_cast<std::uint8_t>((x * 37) % 256);
  RowBuffer = patternSource;
  MakePatternRow();
  const double centre = width / 2.0;
  for (int x = 0; x < width; ++x) {
    const double d = std::abs(x - centre) / (width / 4.0) - 1.0;  // -1 .. 1 across each ring
    const double depth = std::abs(d) < 0.5 ? 40.0 * std::sqrt(1.0 - 4.0 * d * d) : 0.0;
    inputSource.at(x) = static_cast<std::uint8_t>(depth);
  }
  RowBuffer = inputSource;
  MakeDepthRow();
}

void ComputeHiddenRowBench(benchmark::State& state) {
  const int algorithm = static_cast<int>(state.range(0));
  const int width = static_cast<int>(state.range(1));
  PrepareRow(algorithm, width);
  state.SetLabel(std::string(kAlgorithms.at(static_cast<std::size_t>(algorithm)).name));
  for (auto _ : state) {
    ComputeHiddenRow();
    benchmark::DoNotOptimize(RowBuffer.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * width);  // pixels per second
}

// The whole work of one row once the reader has filled RowBuffer: pattern row, depth row and
// hidden row.
void WholeRowBench(benchmark::State& state) {
  const int algorithm = static_cast<int>(state.range(0));
  const int width = static_cast<int>(state.range(1));
  PrepareRow(algorithm, width);
  state.SetLabel(std::string(kAlgorithms.at(static_cast<std::size_t>(algorithm)).name));
  for (auto _ : state) {
    RowBuffer = patternSource;
    MakePatternRow();
    RowBuffer = inputSource;
    MakeDepthRow();
    ComputeHiddenRow();
    benchmark::DoNotOptimize(RowBuffer.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * width);
}

void Algorithms(benchmark::internal::Benchmark* bench) {
  for (int width : {1280, 4096}) {
    for (int algorithm = 0; algorithm < static_cast<int>(kAlgorithms.size()); ++algorithm) {
      bench->Args({algorithm, width});
    }
  }
}

// A hidden-surface row through smooth shapes with sharp edges: spheres, a tent, raised blocks
// and thin columns, at 1/8 .. 7/8 of the near plane.
std::vector<std::uint16_t> HsrDepthRow(int width) {
  std::vector<std::uint16_t> depth(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x) {
    const double u = static_cast<double>(x % 640) / 640.0;  // one set of shapes every 640 pixels
    double z = 0.0;
    if (u >= 0.05 && u < 0.25) z = 0.8 * std::sqrt(1.0 - std::pow((u - 0.15) / 0.1, 2));
    if (u >= 0.3 && u < 0.5) z = 0.7 * (1.0 - std::abs(u - 0.4) / 0.1);
    if (u >= 0.55 && u < 0.7) z = 0.5;
    if (u >= 0.6 && u < 0.65) z = 0.875;
    if (x % 640 >= 480 && x % 640 < 483) z = 1.0;
    depth[static_cast<std::size_t>(x)] = static_cast<std::uint16_t>(z * kHsrNear);
  }
  return depth;
}

// One row per iteration; args: width, oversample, RGB (1) or indexed (0).
void HsrRowBench(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int oversample = static_cast<int>(state.range(1));
  const bool rgb = state.range(2) != 0;
  HsrRowMaker maker(HsrGeometry{width, oversample, 120.0, 1.0 / 3.0});
  const std::vector<std::uint16_t> depth = HsrDepthRow(width);
  std::vector<std::uint32_t> pattern(128);
  for (std::size_t k = 0; k < pattern.size(); ++k) {
    pattern[k] = static_cast<std::uint32_t>((k * 2654435761u) & 0xFFFFFFu);
  }
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * (rgb ? 3 : 1));
  state.SetLabel(rgb ? "rgb" : "indexed");
  for (auto _ : state) {
    if (rgb) {
      maker.MakeRgb(depth, pattern, out);
    } else {
      maker.MakeIndexed(depth, pattern, out);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * width);  // pixels per second
}

void HsrCases(benchmark::internal::Benchmark* bench) {
  for (int width : {1920, 4096}) {
    for (int oversample : {1, 4}) {
      for (int rgb : {0, 1}) bench->Args({width, oversample, rgb});
    }
  }
}

// Whole hide runs of a 4096 x 4096 input, in a folder of their own, against copying that input:
// the engine should never be what a run waits for.
namespace fs = std::filesystem;

constexpr int kBigSize = 4096;

// Keys for the video mode menu and the palette controls; the stop-key polls find none.
class BenchConsole : public ConsoleBackend {
 public:
  int WaitKey(const TextScreen&, int) override {
    const int key = next_ < keys_.size() ? keys_[next_++] : '\r';
    return static_cast<unsigned char>(key);
  }
  int PollKey(const TextScreen&) override { return kKeyNone; }
  void Idle(const TextScreen&) override {}
  void Refresh(const TextScreen&) override {}
  void Sound(int, int) override {}
  void Finish(const TextScreen&) override {}
  void Queue(std::string keys) {
    keys_ = std::move(keys);
    next_ = 0;
  }

 private:
  std::string keys_;
  std::size_t next_ = 0;
};

void WriteSquarePicture(const std::string& name, int size, int (*pixel)(int x, int y)) {
  SetStandardBmpHeader();
  InputHeaders.info.biWidth = size;
  InputHeaders.info.biHeight = size;
  InputHeaders.info.biSizeImage = size * size;
  InputHeaders.file.bfSize = InputHeaders.file.bfOffBits + size * size;
  BinaryFile file;
  file.Create(name);
  WriteHeaders(file, InputHeaders);
  Palette palette{};
  WritePalette(file, palette, 256);
  std::array<std::uint8_t, kMaxWidth> row{};
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) row.at(x) = static_cast<std::uint8_t>(pixel(x, y));
    file.Write(row.data(), static_cast<std::size_t>(size));
  }
  file.Close();
}

int BigTorus(int x, int y) {
  const double r = std::hypot(x - kBigSize / 2.0, y - kBigSize / 2.0);
  const double across = (r - kBigSize / 4.0) / (kBigSize / 8.0);
  return std::abs(across) < 1.0 ? static_cast<int>(40.0 * std::sqrt(1.0 - across * across)) : 0;
}
int Grain(int x, int y) {
  return (x * 37 + y * 91 + (x * y) % 13) % 256;
}

// A scratch folder that is the current directory while the benchmarks run.
class BenchFolder {
 public:
  BenchFolder() : previous_(fs::current_path()) {
    path_ = fs::temp_directory_path() / ("vorlax-bench-" + std::to_string(::getpid()));
    fs::create_directories(path_);
    fs::current_path(path_);
    const fs::path data = fs::path(__FILE__).parent_path().parent_path() / "data";
    fs::copy_file(data / "SVGA256.BGI", "SVGA256.BGI", fs::copy_options::overwrite_existing);
    WriteSquarePicture("BIG.BMP", kBigSize, BigTorus);
    WriteSquarePicture("PTBIG.BMP", 100, Grain);
  }
  ~BenchFolder() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
    fs::remove_all(path_, ignored);
  }

 private:
  fs::path previous_;
  fs::path path_;
};

void WholeHide(benchmark::State& state, std::string_view screenMode) {
  const BenchFolder folder;
  BenchConsole console;
  HeadlessPresenter presenter;
  InstallConsole(&console);
  InstallPresenter(&presenter);
  for (auto _ : state) {
    ResetProgramRecords();
    CurrentSettings.ScreenMode = screenMode;
    CurrentSettings.Algorithm = kStartAlgorithm.name;
    CurrentSettings.ViewStyle = "NORMAL";
    CurrentSettings.ZScale = 1.0;
    CurrentSettings.RepeatScale = 100;
    CurrentSettings.PatternWidth = 100;
    console.Queue("6\r");  // 1280 x 1024, then leave the palette controls at once
    CreateHiddenOutput("BIG.BMP", "PTBIG.BMP", "HIDDEN.BMP");
  }
  state.SetItemsProcessed(state.iterations() * kBigSize * kBigSize);
  state.SetBytesProcessed(state.iterations() * kBigSize * kBigSize);
}

// Shown, computed, drawn and written, as a user's run on the largest screen.
void WholeHideOnScreen(benchmark::State& state) {
  WholeHide(state, kScreenSvga256);
}
// Computed only: the rows are read and made, and nothing is shown or written.
void WholeHideDiskVid(benchmark::State& state) {
  WholeHide(state, kScreenDiskVid);
}

void CopyOfTheInput(benchmark::State& state) {
  const BenchFolder folder;
  for (auto _ : state) {
    fs::copy_file("BIG.BMP", "COPY.BMP", fs::copy_options::overwrite_existing);
  }
  state.SetBytesProcessed(state.iterations() * kBigSize * kBigSize);
}

}  // namespace

BENCHMARK(ComputeHiddenRowBench)->Apply(Algorithms);
BENCHMARK(WholeRowBench)->Apply(Algorithms);
BENCHMARK(HsrRowBench)->Apply(HsrCases);
BENCHMARK(WholeHideOnScreen)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(WholeHideDiskVid)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(CopyOfTheInput)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
