/*
 * Reads a model with the library and writes the reply that the program checks. ReadModelInChild
 * walks the node tree twice: the first walk finds damage, so the second can use the arrays while
 * it counts triangles and cuts the faces into runs. The count fixes the reply's size and each
 * run's place in it, so threads fill it without locks. The header goes in last; a failure sends a
 * line of reason instead.
 */
#include "generators/model_reader.h"

#include <assimp/cimport.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "generators/model.h"

namespace {

// Bounds on the node tree, which a damaged file can make as deep or as wide as it likes.
constexpr int kMaxNodeDepth = 1024;
// Visits, not nodes: a node reached by two paths counts twice. The limit is 16777216.
constexpr std::size_t kMaxNodeVisits = std::size_t{1} << 24;
// Faces a thread writes at a time.
constexpr unsigned kPartFaces = 1 << 16;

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
  // The library takes the length as an unsigned int, so a larger file is turned away rather than
  // cut. A file that did not open gives -1 here.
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
  // A stack of its own rather than recursion, so depth costs heap and not call stack. The caller
  // has checked that the root exists.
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
      // The parent's transform is on the left, so the child's applies first: a child scaling by 2
      // under a parent moving by 10 takes x = 1 to 12.
      pending.push_back({child, visit.transform * child->mTransformation, visit.depth + 1});
    }
  }
  return {};
}

// Triangulation leaves points and lines as faces of 1 or 2 corners; these are skipped. Counting
// and writing must use this same test, or the runs' places would no longer fit.
bool IsTriangle(const aiFace& face) {
  return face.mNumIndices == 3 && face.mIndices != nullptr;
}

}  // namespace

// A run of control bytes becomes one space, or nothing at the start, so CR LF between two words
// leaves a single space.
std::string OneLine(std::string_view text) {
  std::string line;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool blank = byte < 0x20 || byte == 0x7f;
    if (blank && (line.empty() || line.back() == ' ')) continue;
    line += blank ? ' ' : c;
  }
  if (line.size() > kMaxModelReason) {
    // With a two-byte character at 199 and 200, byte 200 is a continuation, so the cut moves back
    // to 199 and drops the whole character.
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
  // The arrays every mesh names are there.
  const std::string damage = WalkNodes(*scene, [&](const aiMesh& mesh, const aiMatrix4x4&) {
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
  // The faces in runs, each run's triangles counted, so that the runs can be written side by
  // side on every core, each at its own place in the reply.
  struct Part {
    const aiMesh* mesh;
    aiMatrix4x4 transform;
    unsigned first, last;  // faces
    std::uint64_t at = 0;  // its first triangle's number
    bool damaged = false;
  };
  std::vector<Part> parts;
  std::uint64_t triangles = 0;
  // A mesh named by two nodes is listed twice, each with its own transform. The walk's result is
  // dropped: damage was ruled out above, and the count tells of too many.
  WalkNodes(*scene, [&](const aiMesh& mesh, const aiMatrix4x4& transform) {
    for (unsigned first = 0; first < mesh.mNumFaces; first += kPartFaces) {
      Part part{&mesh, transform, first, std::min(mesh.mNumFaces, first + kPartFaces)};
      part.at = triangles;
      for (unsigned f = part.first; f < part.last; ++f) triangles += IsTriangle(mesh.mFaces[f]);
      parts.push_back(part);
      if (triangles > kMaxModelTriangles) return std::string("too many");
    }
    return std::string();
  });
  if (triangles > kMaxModelTriangles) {
    Reply(out, kModelTooManyTriangles, 0);
    return;
  }
  // Taken once at full size, as every thread writes through this pointer and nothing may grow the
  // reply meanwhile. A run whose first triangle is number 100 starts at 16 + 100 * 36 = 3616.
  std::byte* const start = out.Extend(sizeof(ModelReplyHeader) + triangles * 36).data();
  const aiMatrix4x4 identity;
  const auto write = [&](Part& part) {
    const aiMesh& mesh = *part.mesh;
    const bool moved = !(part.transform == identity);
    std::byte* at = start + sizeof(ModelReplyHeader) + part.at * 36;
    for (unsigned f = part.first; f < part.last; ++f) {
      const aiFace& face = mesh.mFaces[f];
      if (!IsTriangle(face)) continue;
      for (int k = 0; k < 3; ++k) {
        if (face.mIndices[k] >= mesh.mNumVertices) {
          // Only the thread that took the run writes its flag, which is read after the threads are
          // joined.
          part.damaged = true;
          return;
        }
        const aiVector3D& stored = mesh.mVertices[face.mIndices[k]];
        const aiVector3D corner = moved ? part.transform * stored : stored;
        const float xyz[3] = {static_cast<float>(corner.x), static_cast<float>(corner.y),
                              static_cast<float>(corner.z)};
        std::memcpy(at, xyz, sizeof xyz);
        at += sizeof xyz;
      }
    }
  };
  std::atomic<std::size_t> next{0};
  const auto take = [&] {
    for (std::size_t k; (k = next.fetch_add(1)) < parts.size();) write(parts[k]);
  };
  {
    // The jthreads join when this block ends, so all corners and flags are written before they are
    // looked at. This thread works too: 3 runs on 8 cores start 2 helpers. hardware_concurrency
    // may be 0, hence the clamp.
    std::vector<std::jthread> helpers;
    const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 16);
    for (std::size_t t = 1; t < std::min(threads, parts.size()); ++t) helpers.emplace_back(take);
    take();
  }
  if (std::any_of(parts.begin(), parts.end(), [](const Part& part) { return part.damaged; })) {
    // The triangles already written go, so that the failure's header is the first thing in the
    // reply.
    out.Truncate(0);
    Fail(out, "a face names a corner beyond its mesh");
    return;
  }
  const ModelReplyHeader header{kModelReplyMagic, kModelTriangles, triangles};
  std::memcpy(start, &header, sizeof header);
  // The scene is not released: the process ends at once, its memory with it.
}
