#pragma once
// The model library's side of reading a model, done in the isolated child, and the reply it
// hands to the program: a header, then the triangles' corners or a reason.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/isolated_run.h"

struct ModelReplyHeader {
  std::uint32_t magic = 0;
  std::uint32_t kind = 0;
  std::uint64_t count = 0;  // triangles, or the bytes of the reason
};
inline constexpr std::uint32_t kModelReplyMagic = 0x4853454d;  // "MESH"
enum ModelReplyKind : std::uint32_t {
  kModelTriangles = 1,  // count triangles of 9 floats
  kModelFailure = 2,    // count bytes of one line
  kModelTooManyTriangles = 3,
};
inline constexpr std::size_t kMaxModelReason = 200;

// Reads the model at `path` and writes the reply. With `hint` (a format's extension: "stl",
// "obj", ...) the file's bytes are read as that format, whatever its name.
void ReadModelInChild(const std::string& path, const std::string& hint, IsolatedOutput& out);

// `text` as one line of printable characters, at most kMaxModelReason bytes.
std::string OneLine(std::string_view text);
