// Writes model_fuzz's seeds into a folder: small meshes in every format the test writers know
// (binary and ASCII STL, OBJ, PLY both ways, glTF with its buffer embedded, GLB), each shown by
// its format's name and as standard input, and files the reader must refuse (a truncated STL, a
// count that wraps, corners that are not numbers, indexes beyond the corners, deep glTF nodes).
// Every seed starts with model_fuzz's four bytes: the shown name's number and the view.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/model_shapes.h"
#include "tests/support/model_writers.h"

namespace fs = std::filesystem;

namespace {

// The numbers of model_fuzz's shown names.
constexpr std::uint8_t kStandardInput = 0;
std::uint8_t ShownNumber(ModelFormat format) {
  const std::string_view extension = ModelExtension(format);
  if (extension == ".stl") return 1;
  if (extension == ".obj") return 2;
  if (extension == ".ply") return 3;
  return extension == ".gltf" ? 4 : 5;
}

void Save(const fs::path& path, std::uint8_t shown, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << static_cast<char>(shown) << '\x1e' << '\x5a' << '\x00' << bytes;  // a view aslant
  if (!out) {
    std::fprintf(stderr, "make_model_corpus: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A glTF of one triangle under `depth` nested nodes.
std::string DeepGltf(int depth) {
  std::string nodes;
  for (int k = 0; k < depth; ++k) nodes += R"({"children":[)" + std::to_string(k + 1) + "]},";
  return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[)" + nodes +
         R"({"mesh":0}],"meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],)"
         R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3",)"
         R"("min":[0,0,0],"max":[1,1,0]}],"bufferViews":[{"buffer":0,"byteLength":36}],)"
         R"("buffers":[{"byteLength":36,"uri":"data:application/octet-stream;base64,)"
         R"(AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA"}]})";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_model_corpus FOLDER\n");
    return 2;
  }
  const fs::path folder = argv[1];
  fs::create_directories(folder);
  const fs::path scratch = folder / "scratch";
  fs::create_directories(scratch);
  const std::vector<Mesh> meshes = {Box({-1, -1, -1}, {1, 2, 0.5}), UvSphere({0, 0, 0}, 1, 3, 4)};
  int number = 0;
  for (const Mesh& mesh : meshes) {
    for (const ModelFormat format : kModelFormats) {
      if (format == ModelFormat::kGltfSeparate) continue;  // its buffer is another file
      const fs::path written = scratch / ("mesh" + std::string(ModelExtension(format)));
      WriteModel(written, mesh, format);
      const std::string bytes = FileText(written);
      const std::string stem = std::string(ModelFormatName(format)) + "-" + std::to_string(number);
      Save(folder / (stem + "-named"), ShownNumber(format), bytes);
      Save(folder / (stem + "-stdin"), kStandardInput, bytes);
    }
    ++number;
  }
  fs::remove_all(scratch);

  std::string stl(80, ' ');
  stl += std::string("\x00\x00\x00\x80", 4);  // 2^31 triangles, which 32 bits wrap to 84 bytes
  Save(folder / "wrapped-count.stl", 1, stl);
  Save(folder / "nan.obj", 2, "v nan 0 0\nv 1 0 0\nv 0 inf 0\nf 1 2 3\n");
  Save(folder / "indexes.obj", 2, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4000000000\nf -1 -2 -9\n");
  Save(folder / "quad.obj", kStandardInput, "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n");
  Save(folder / "deep.gltf", 4, DeepGltf(40));
  Save(folder / "off.off", 6, "OFF\n4 2 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 0 1 2\n4 0 1 2 3\n");
  return 0;
}
