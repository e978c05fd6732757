#include "generators/model_reader.h"

#include <assimp/cimport.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <vector>

#include "generators/model.h"

namespace {

// Bounds on the node tree, which a damaged file can make as deep or as wide as it likes.
constexpr int kMaxNodeDepth = 1024;
constexpr std::size_t kMaxNodeVisits = std::size_t{1} << 24;

void Reply(IsolatedOutput& out, ModelReplyKind kind, std::uint64_t count) {
  const ModelReplyHeader header{kModelReplyMagic, kind, count};
  out.Append(&header, sizeof header);
}

void Fail(IsolatedOutput& out, std::string_view reason) {
  const std::string line = OneLine(reason);
  Reply(out, kModelFailure, line.size());
  out.Append(line.data(), line.size());
}

const aiScene* Import(const std::string& path, const std::string& hint) {
  constexpr unsigned kSteps = aiProcess_Triangulate;
  if (hint.empty()) return aiImportFile(path.c_str(), kSteps);
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  const std::streamoff size = file.tellg();
  if (size <= 0 || static_cast<std::uint64_t>(size) > UINT_MAX) return nullptr;
  std::vector<char> bytes(static_cast<std::size_t>(size));
  file.seekg(0);
  if (!file.read(bytes.data(), size)) return nullptr;
  return aiImportFileFromMemory(bytes.data(), static_cast<unsigned>(bytes.size()), kSteps,
                                hint.c_str());
}

// Calls `take(mesh, transform)` for every mesh every node names, each node's transform
// accumulated from the root's; the reason for a damaged scene, else nothing.
template <typename Take>
std::string WalkNodes(const aiScene& scene, Take take) {
  struct Visit {
    const aiNode* node;
    aiMatrix4x4 transform;
    int depth;
  };
  std::vector<Visit> pending{{scene.mRootNode, scene.mRootNode->mTransformation, 0}};
  std::size_t visits = 0;
  while (!pending.empty()) {
    const Visit visit = pending.back();
    pending.pop_back();
    if (++visits > kMaxNodeVisits) return "the scene has too many nodes";
    const aiNode& node = *visit.node;
    if (node.mNumMeshes > 0 && node.mMeshes == nullptr) return "a node's meshes are missing";
    for (unsigned i = 0; i < node.mNumMeshes; ++i) {
      const unsigned index = node.mMeshes[i];
      if (index >= scene.mNumMeshes || scene.mMeshes[index] == nullptr) {
        return "a node names a mesh the scene does not have";
      }
      const std::string damage = take(*scene.mMeshes[index], visit.transform);
      if (!damage.empty()) return damage;
    }
    if (node.mNumChildren == 0) continue;
    if (node.mChildren == nullptr) return "a node's children are missing";
    if (visit.depth >= kMaxNodeDepth) return "the scene's nodes nest too deep";
    // Last first, so that the children are visited in the file's order.
    for (unsigned i = node.mNumChildren; i-- > 0;) {
      const aiNode* child = node.mChildren[i];
      if (child == nullptr) return "a node's child is missing";
      pending.push_back({child, visit.transform * child->mTransformation, visit.depth + 1});
    }
  }
  return {};
}

bool IsTriangle(const aiFace& face) {
  return face.mNumIndices == 3 && face.mIndices != nullptr;
}

}  // namespace

std::string OneLine(std::string_view text) {
  std::string line;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool blank = byte < 0x20 || byte == 0x7f;
    if (blank && (line.empty() || line.back() == ' ')) continue;
    line += blank ? ' ' : c;
  }
  if (line.size() > kMaxModelReason) {
    std::size_t end = kMaxModelReason;  // not within a character of several bytes
    while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xc0) == 0x80) --end;
    line.resize(end);
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

void ReadModelInChild(const std::string& path, const std::string& hint, IsolatedOutput& out) {
  const aiScene* scene = Import(path, hint);
  if (scene == nullptr) {
    const std::string_view error = aiGetErrorString();
    // The memory limit, met by the library, which caught the failed allocation itself.
    if (error.find("bad_alloc") != std::string_view::npos) EndIsolatedRunBeyondLimits();
    Fail(out, error.empty() ? "the file could not be read" : error);
    return;
  }
  if (scene->mRootNode == nullptr || (scene->mNumMeshes > 0 && scene->mMeshes == nullptr)) {
    Fail(out, "the file holds no scene");
    return;
  }
  // Room for a triangle of every face (at most the most a model may have), filled in one pass
  // over the faces, the header written before them once they are counted.
  std::uint64_t faces = 0;
  std::string damage = WalkNodes(*scene, [&](const aiMesh& mesh, const aiMatrix4x4&) {
    faces += mesh.mNumFaces;
    if (mesh.mNumFaces > 0 && mesh.mFaces == nullptr) {
      return std::string("a mesh's faces are missing");
    }
    if (mesh.mNumVertices > 0 && mesh.mVertices == nullptr) {
      return std::string("a mesh's corners are missing");
    }
    return std::string();
  });
  if (!damage.empty()) {
    Fail(out, damage);
    return;
  }
  // More faces than a model may have triangles: counted first (points and lines among them are
  // not triangles), so that too many is told without writing the most a reply may hold.
  if (faces > kMaxModelTriangles) {
    std::uint64_t counted = 0;
    WalkNodes(*scene, [&](const aiMesh& mesh, const aiMatrix4x4&) {
      for (unsigned f = 0; f < mesh.mNumFaces; ++f) counted += IsTriangle(mesh.mFaces[f]);
      return counted > kMaxModelTriangles ? std::string("too many") : std::string();
    });
    if (counted > kMaxModelTriangles) {
      Reply(out, kModelTooManyTriangles, 0);
      return;
    }
  }
  // A triangle beyond the most is never written: the walk stops before it.
  const std::uint64_t room = std::min<std::uint64_t>(faces, kMaxModelTriangles);
  std::byte* const start = out.Extend(sizeof(ModelReplyHeader) + room * 36).data();
  std::byte* at = start + sizeof(ModelReplyHeader);
  std::uint64_t triangles = 0;
  const aiMatrix4x4 identity;
  damage = WalkNodes(*scene, [&](const aiMesh& mesh, const aiMatrix4x4& transform) {
    const bool moved = !(transform == identity);
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
      const aiFace& face = mesh.mFaces[f];
      if (!IsTriangle(face)) continue;
      if (++triangles > kMaxModelTriangles) return std::string("too many");
      for (int k = 0; k < 3; ++k) {
        if (face.mIndices[k] >= mesh.mNumVertices) {
          return std::string("a face names a corner beyond its mesh");
        }
        const aiVector3D& stored = mesh.mVertices[face.mIndices[k]];
        const aiVector3D corner = moved ? transform * stored : stored;
        const float xyz[3] = {static_cast<float>(corner.x), static_cast<float>(corner.y),
                              static_cast<float>(corner.z)};
        std::memcpy(at, xyz, sizeof xyz);
        at += sizeof xyz;
      }
    }
    return std::string();
  });
  if (triangles > kMaxModelTriangles) {
    out.Truncate(0);
    Reply(out, kModelTooManyTriangles, 0);
  } else if (!damage.empty()) {
    out.Truncate(0);
    Fail(out, damage);
  } else {
    const ModelReplyHeader header{kModelReplyMagic, kModelTriangles, triangles};
    std::memcpy(start, &header, sizeof header);
    out.Truncate(sizeof header + triangles * 36);
  }
  // The scene is not released: the process ends at once, its memory with it.
}
