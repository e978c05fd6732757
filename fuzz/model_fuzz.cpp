// Arbitrary bytes as a model file: told apart from a picture, then read by the model library in
// its child process, so that whatever the library does with them (a crash, a hang, memory
// without end) comes back as a refusal. The first byte picks the name the file is shown by,
// which picks the format the bytes are read as; the next three the view the depth is drawn
// from. A Mesh that comes back must keep its promises: whole triangles, at most
// kMaxModelTriangles, every coordinate finite. A refusal is an expected outcome; anything else
// (a sanitizer report, another exception, a hang beyond the reader's limit) is a fault.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "generators/model.h"
#include "generators/model_file.h"
#include "platform/exit.h"
#include "shell/refusal.h"

namespace {

constexpr std::array<std::string_view, 10> kShownNames = {
    "-", "in.stl", "in.obj", "in.ply", "in.gltf", "in.glb", "in.off", "in.3ds", "in.dae", "in.fbx"};
constexpr std::size_t kPrefix = 4;  // the name's byte and the view's three
// Files that keep the library busy for ever meet the reader's limit in that time, well within
// libFuzzer's -timeout, and are refused like the rest.
constexpr int kReaderSeconds = 2;

void CheckMesh(const Mesh& mesh) {
  if (mesh.Corners().size() % 9 != 0 || mesh.Triangles() == 0) std::abort();
  if (mesh.Triangles() > kMaxModelTriangles) std::abort();
  for (const float value : mesh.Corners()) {
    if (!std::isfinite(value)) std::abort();
  }
}

// The depth picture of what was read, small, from a view the input picks.
void DrawDepth(const Mesh& mesh, const std::uint8_t* view) {
  ModelView seen;
  seen.width = 64;
  seen.height = 48;
  for (std::size_t axis = 0; axis < 3; ++axis) seen.rotate[axis] = view[axis] * 360.0 / 256;
  const std::vector<std::uint16_t> depths = ModelDepths(mesh, seen);
  if (depths.size() != 64u * 48u) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_input::Prepare("model_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kPrefix) return 0;
  const std::string_view shown = kShownNames[data[0] % kShownNames.size()];
  fuzz_input::Write(data + kPrefix, size - kPrefix);
  try {
    IsModelFile(fuzz_input::name, shown);
    const Mesh mesh = LoadModelWithin(fuzz_input::name, shown, kReaderSeconds);
    CheckMesh(mesh);
    DrawDepth(mesh, data + 1);
  } catch (const ProgramExit&) {
  } catch (const OperationRefused&) {
  }
  return 0;
}
