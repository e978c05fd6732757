#pragma once
// Writes a Mesh as the model files people have, each by its format's own rules, so that the
// model reader is tested on files made here rather than on files carried in the repository.
#include <array>
#include <filesystem>
#include <string_view>

#include "generators/model.h"

enum class ModelFormat {
  kStlBinary,     // 80-byte header, the count, 50 bytes a triangle
  kStlAscii,      // solid ... endsolid
  kObj,           // shared corners, faces by 1-based indexes
  kPlyAscii,      // vertex x y z float, face list uchar int
  kPlyBinary,     // the same, binary_little_endian
  kGltfEmbedded,  // glTF 2.0, its buffer a base64 data URI
  kGltfSeparate,  // glTF 2.0, its buffer in a .bin file of the same stem beside it
  kGlb,           // binary glTF: the JSON and BIN chunks
};

inline constexpr std::array<ModelFormat, 8> kModelFormats = {
    ModelFormat::kStlBinary,    ModelFormat::kStlAscii,  ModelFormat::kObj,
    ModelFormat::kPlyAscii,     ModelFormat::kPlyBinary, ModelFormat::kGltfEmbedded,
    ModelFormat::kGltfSeparate, ModelFormat::kGlb};

// The extension a file of the format has (".stl", ".obj", ".ply", ".gltf", ".glb"), and a name
// for test output ("stl-binary", ...).
std::string_view ModelExtension(ModelFormat format);
std::string_view ModelFormatName(ModelFormat format);

// Writes the mesh to `path` (and, for kGltfSeparate, the .bin beside it); throws
// std::runtime_error when a file cannot be written. Corners equal in value are one vertex in
// the formats that index their vertices (OBJ, PLY, glTF).
void WriteModel(const std::filesystem::path& path, const Mesh& mesh, ModelFormat format);
