/*
 * Turns a triangle mesh into the bytes of a model file and puts them on disk. WriteModel picks the
 * encoder for the format, the encoder builds its whole result in memory, and WriteFile stores it,
 * so a file is opened only once its contents are complete. The STL encoders repeat corners
 * triangle by triangle, while OBJ, PLY and glTF first go through Indexed, which merges equal
 * corners. The three glTF variants share Gltf and differ in where its binary buffer ends up:
 * inside the JSON, in a second file or in a GLB chunk.
 */
#include "tests/support/model_writers.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Corner = std::array<float, 3>;

// Bytes in the little-endian order every binary model format stores its numbers in.
struct Bytes {
  std::vector<std::uint8_t> data;
  void U8(std::uint8_t v) { data.push_back(v); }
  // Shifting the value, rather than copying its memory, gives the low byte first whatever the byte
  // order of the machine: 0x1234 is stored as 34 12.
  void U16(std::uint16_t v) {
    for (int k = 0; k < 2; ++k) data.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  }
  void U32(std::uint32_t v) {
    for (int k = 0; k < 4; ++k) data.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  }
  // The float's bit pattern goes through U32, so it is stored bit for bit, the sign of a zero
  // included.
  void F32(float v) { U32(std::bit_cast<std::uint32_t>(v)); }
  void Text(std::string_view text) { data.insert(data.end(), text.begin(), text.end()); }
  // Padding counts from the start of `data`, so a chunk has to be built in a Bytes of its own for
  // this to align it.
  void PadTo4(std::uint8_t fill) {
    while (data.size() % 4 != 0) data.push_back(fill);
  }
};

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closing before the test flushes the stream's buffer, so a write that fails only at that point
  // still leads to the exception.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// The float's value exactly, in the fewest digits that read back as it (as a float or a double).
std::string Number(float v) {
  // Widening to double is what makes the text exact: 0.1f comes out as 0.10000000149011612, not
  // 0.1. The shortest form of a double needs at most 24 characters, so 32 are enough and the error
  // code needs no test.
  std::array<char, 32> text{};
  const auto end = std::to_chars(text.data(), text.data() + text.size(), static_cast<double>(v));
  return std::string(text.data(), end.ptr);
}

std::string Numbers(const Corner& c) {
  return Number(c[0]) + " " + Number(c[1]) + " " + Number(c[2]);
}

Corner CornerOf(const Mesh& mesh, std::size_t triangle, std::size_t k) {
  // Corners lie flat, nine floats a triangle and three a corner: corner 1 of triangle 2 starts at
  // 2 * 9 + 1 * 3 = 21. Neither index is checked here, so callers stay below Triangles() and 3.
  const std::size_t at = triangle * 9 + k * 3;
  const std::span<const float> corners = mesh.Corners();
  return {corners[at], corners[at + 1], corners[at + 2]};
}

// The unit normal of the triangle by its winding; zero for one without area.
Corner Normal(const Mesh& mesh, std::size_t triangle) {
  const Corner a = CornerOf(mesh, triangle, 0), b = CornerOf(mesh, triangle, 1),
               c = CornerOf(mesh, triangle, 2);
  const double ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
  const double vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
  // Cross product of the edges a-b and a-c, so counter-clockwise corners give a normal towards the
  // viewer: (0,0,0), (1,0,0), (0,1,0) yields nz = 1 * 1 - 0 * 0 = 1 and the normal (0, 0, 1).
  const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
  const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
  // Written as a negated test so that a NaN length also takes this way out, before the division.
  if (!(length > 0)) return {0, 0, 0};
  return {static_cast<float>(nx / length), static_cast<float>(ny / length),
          static_cast<float>(nz / length)};
}

// The mesh as vertices, in the order they first appear, and three vertex indexes a triangle.
struct IndexedMesh {
  std::vector<Corner> vertices;
  std::vector<std::uint32_t> indices;
};

// Merges corners through an ordered map while keeping the triangle order, so indices 3t to 3t + 2
// belong to triangle t. A box of 12 triangles has 36 corners and becomes 8 vertices and 36
// indices. Triangles without area are kept.
IndexedMesh Indexed(const Mesh& mesh) {
  IndexedMesh indexed;
  std::map<Corner, std::uint32_t> seen;  // by value: -0 and 0 are one vertex
  for (std::size_t t = 0; t < mesh.Triangles(); ++t) {
    for (std::size_t k = 0; k < 3; ++k) {
      const Corner c = CornerOf(mesh, t, k);
      // The vertex count before the push is the index the new corner is about to get. For a corner
      // already seen, try_emplace leaves the old entry, and `at` gives its first index.
      const auto [at, added] = seen.try_emplace(c, indexed.vertices.size());
      if (added) indexed.vertices.push_back(c);
      indexed.indices.push_back(at->second);
    }
  }
  return indexed;
}

std::vector<std::uint8_t> StlBinary(const Mesh& mesh) {
  Bytes out;
  // Any header but one starting "solid", which readers take for the ASCII form.
  std::string header = "binary STL of a test mesh";
  // The header must be exactly 80 bytes, because the triangle count is read from the fixed offset
  // 80.
  header.resize(80, ' ');
  out.Text(header);
  out.U32(static_cast<std::uint32_t>(mesh.Triangles()));
  for (std::size_t t = 0; t < mesh.Triangles(); ++t) {
    for (float v : Normal(mesh, t)) out.F32(v);
    // With the normal's 12 bytes, these 36 and the 2 below, a record is 50 bytes and carries no
    // padding. A box of 12 triangles therefore makes a file of 80 + 4 + 12 * 50 = 684 bytes.
    for (std::size_t k = 0; k < 9; ++k) out.F32(mesh.Corners()[t * 9 + k]);
    out.U16(0);  // attribute byte count
  }
  return out.data;
}

// Takes normals and corners from the same helpers as the binary form, and Number writes floats
// exactly, so both forms describe the same triangles without rounding.
std::vector<std::uint8_t> StlAscii(const Mesh& mesh) {
  Bytes out;
  out.Text("solid test\n");
  for (std::size_t t = 0; t < mesh.Triangles(); ++t) {
    out.Text("  facet normal " + Numbers(Normal(mesh, t)) + "\n    outer loop\n");
    for (std::size_t k = 0; k < 3; ++k) {
      out.Text("      vertex " + Numbers(CornerOf(mesh, t, k)) + "\n");
    }
    out.Text("    endloop\n  endfacet\n");
  }
  out.Text("endsolid test\n");
  return out.data;
}

std::vector<std::uint8_t> Obj(const Mesh& mesh) {
  const IndexedMesh indexed = Indexed(mesh);
  Bytes out;
  out.Text("# a test mesh\n");
  for (const Corner& v : indexed.vertices) out.Text("v " + Numbers(v) + "\n");
  // Testing k + 2 against the size, instead of subtracting from it, keeps the unsigned arithmetic
  // from wrapping when there are no indices.
  for (std::size_t k = 0; k + 2 < indexed.indices.size(); k += 3) {
    // OBJ counts vertices from 1, hence the + 1: indices 0, 1, 2 become "f 1 2 3".
    out.Text("f " + std::to_string(indexed.indices[k] + 1) + " " +
             std::to_string(indexed.indices[k + 1] + 1) + " " +
             std::to_string(indexed.indices[k + 2] + 1) + "\n");
  }
  return out.data;
}

// The header is text in both forms, and `binary` changes just its format word and the records
// behind it. Those must follow the declared order, vertices before faces, since a reader finds the
// faces by counting vertices.
std::vector<std::uint8_t> Ply(const Mesh& mesh, bool binary) {
  const IndexedMesh indexed = Indexed(mesh);
  Bytes out;
  out.Text(std::string("ply\nformat ") + (binary ? "binary_little_endian" : "ascii") +
           " 1.0\nelement vertex " + std::to_string(indexed.vertices.size()) +
           "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
           std::to_string(indexed.indices.size() / 3) +
           "\nproperty list uchar int vertex_indices\nend_header\n");
  for (const Corner& v : indexed.vertices) {
    if (binary) {
      for (float c : v) out.F32(c);
    } else {
      out.Text(Numbers(v) + "\n");
    }
  }
  for (std::size_t k = 0; k + 2 < indexed.indices.size(); k += 3) {
    if (binary) {
      // The list length is one byte (uchar) and the indices four each (int), so a binary face
      // takes 13 bytes, unaligned. Unlike in OBJ, indices count from 0.
      out.U8(3);
      for (std::size_t i = 0; i < 3; ++i) out.U32(indexed.indices[k + i]);
    } else {
      out.Text("3 " + std::to_string(indexed.indices[k]) + " " +
               std::to_string(indexed.indices[k + 1]) + " " +
               std::to_string(indexed.indices[k + 2]) + "\n");
    }
  }
  return out.data;
}

// Encodes three bytes at a time as four digits of 6 bits, high bits first, and pads the last group
// with '='.
std::string Base64(const std::vector<std::uint8_t>& bytes) {
  constexpr std::string_view kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t k = 0; k < bytes.size(); k += 3) {
    const std::size_t left = std::min<std::size_t>(3, bytes.size() - k);
    std::uint32_t group = 0;
    // Missing bytes of the last group count as zero, so the shifts below stay the same for a short
    // group.
    for (std::size_t i = 0; i < 3; ++i) group = group << 8 | (i < left ? bytes[k + i] : 0);
    for (std::size_t i = 0; i < 4; ++i) {
      // `left` bytes need left + 1 digits, and the rest is padding. The single byte 0x4D makes the
      // group 0x4D0000, whose first two digits are 19 and 16, giving "TQ==".
      text += i <= left ? kDigits.at((group >> (18 - 6 * i)) & 63) : '=';
    }
  }
  return text;
}

// A relative URI naming the file: every byte but the unreserved ones percent-encoded, which
// also keeps it plain in a JSON string.
std::string UriOf(const std::string& name) {
  std::string uri;
  // The unsigned type matters: a byte above 127 held in a signed char would shift to a negative
  // number and not index kHex. A space becomes "%20".
  for (unsigned char c : name) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (letter || c == '-' || c == '.' || c == '_' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      constexpr std::string_view kHex = "0123456789ABCDEF";
      uri += '%';
      uri += kHex.at(c >> 4);
      uri += kHex.at(c & 15);
    }
  }
  return uri;
}

// The glTF buffer: the positions (VEC3 float) and then the indexes (unsigned int), both at
// offsets that are multiples of their 4-byte components.
struct GltfModel {
  std::string json;
  std::vector<std::uint8_t> buffer;
};

// `uriOf` gives the buffer's URI from its bytes; an empty one leaves the URI out (GLB).
GltfModel Gltf(const Mesh& mesh,
               const std::function<std::string(const std::vector<std::uint8_t>&)>& uriOf) {
  const IndexedMesh indexed = Indexed(mesh);
  Bytes buffer;
  Corner low{}, high{};
  // Starting from the opposite infinities lets the first vertex set both bounds on each axis.
  low.fill(std::numeric_limits<float>::infinity());
  high.fill(-std::numeric_limits<float>::infinity());
  for (const Corner& v : indexed.vertices) {
    for (std::size_t k = 0; k < 3; ++k) {
      buffer.F32(v[k]);
      low[k] = std::min(low[k], v[k]);
      high[k] = std::max(high[k], v[k]);
    }
  }
  // The size at this moment is both the length of the position block and the offset of the index
  // block. A box has 8 * 12 = 96 bytes of positions, then 36 * 4 = 144 of indices.
  const std::size_t positionBytes = buffer.data.size();
  for (std::uint32_t i : indexed.indices) buffer.U32(i);
  const std::size_t indexBytes = buffer.data.size() - positionBytes;
  // Called only once the buffer is complete, because the embedded form encodes these very bytes
  // into its URI.
  const std::string uri = uriOf(buffer.data);
  const auto list = [](const Corner& c) {
    std::string text = "[";
    for (std::size_t k = 0; k < 3; ++k) {
      if (k > 0) text += ',';
      text += Number(c[k]);
    }
    return text + "]";
  };
  GltfModel model;
  // Lengths, offsets and counts are taken from the buffer just built, so a change to its layout
  // has to be made here too. The URI is inserted without JSON escaping, so `uriOf` must return
  // text free of quotes, backslashes and control characters.
  model.json =
      "{\"asset\":{\"version\":\"2.0\",\"generator\":\"vorlax tests\"},"
      "\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"mesh\":0}],"
      "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0},\"indices\":1,"
      "\"mode\":4}]}],"
      "\"buffers\":[{\"byteLength\":" +
      std::to_string(buffer.data.size()) + (uri.empty() ? "" : ",\"uri\":\"" + uri + "\"") +
      "}],"
      "\"bufferViews\":[{\"buffer\":0,\"byteOffset\":0,\"byteLength\":" +
      std::to_string(positionBytes) +
      ",\"target\":34962},"
      "{\"buffer\":0,\"byteOffset\":" +
      std::to_string(positionBytes) + ",\"byteLength\":" + std::to_string(indexBytes) +
      ",\"target\":34963}],"
      "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":" +
      std::to_string(indexed.vertices.size()) + ",\"type\":\"VEC3\",\"min\":" + list(low) +
      ",\"max\":" + list(high) +
      "},"
      "{\"bufferView\":1,\"componentType\":5125,\"count\":" +
      std::to_string(indexed.indices.size()) + ",\"type\":\"SCALAR\"}]}";
  // Moved last, since the JSON above still needs the buffer's size.
  model.buffer = std::move(buffer.data);
  return model;
}

// Wraps the JSON and the buffer in a 12-byte header and two chunks, each led by its length and
// type. The buffer has no URI here, which in GLB means the BIN chunk.
std::vector<std::uint8_t> Glb(const Mesh& mesh) {
  const GltfModel model = Gltf(mesh, [](const auto&) { return std::string(); });
  Bytes json, bin;
  json.Text(model.json);
  json.PadTo4(' ');  // JSON chunks pad with spaces,
  bin.data = model.buffer;
  bin.PadTo4(0);  // BIN chunks with zeros
  Bytes out;
  out.U32(0x46546C67);  // "glTF"
  out.U32(2);
  // The total covers the header, both 8-byte chunk heads and the padded chunks, so it can be
  // computed only after the padding. With 700 bytes of JSON and 240 of buffer it is 12 + 8 + 700 +
  // 8 + 240 = 968.
  out.U32(static_cast<std::uint32_t>(12 + 8 + json.data.size() + 8 + bin.data.size()));
  out.U32(static_cast<std::uint32_t>(json.data.size()));
  out.U32(0x4E4F534A);  // "JSON"
  out.Text(std::string_view(reinterpret_cast<const char*>(json.data.data()), json.data.size()));
  out.U32(static_cast<std::uint32_t>(bin.data.size()));
  out.U32(0x004E4942);  // "BIN\0"
  out.data.insert(out.data.end(), bin.data.begin(), bin.data.end());
  return out.data;
}

std::vector<std::uint8_t> TextBytes(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

}  // namespace

std::string_view ModelExtension(ModelFormat format) {
  switch (format) {
    case ModelFormat::kStlBinary:
    case ModelFormat::kStlAscii:
      return ".stl";
    case ModelFormat::kObj:
      return ".obj";
    case ModelFormat::kPlyAscii:
    case ModelFormat::kPlyBinary:
      return ".ply";
    case ModelFormat::kGltfEmbedded:
    case ModelFormat::kGltfSeparate:
      return ".gltf";
    case ModelFormat::kGlb:
      return ".glb";
  }
  // Reached only by a value that is none of the enumerators; WriteModel throws for such a value
  // instead.
  return "";
}

std::string_view ModelFormatName(ModelFormat format) {
  switch (format) {
    case ModelFormat::kStlBinary:
      return "stl-binary";
    case ModelFormat::kStlAscii:
      return "stl-ascii";
    case ModelFormat::kObj:
      return "obj";
    case ModelFormat::kPlyAscii:
      return "ply-ascii";
    case ModelFormat::kPlyBinary:
      return "ply-binary";
    case ModelFormat::kGltfEmbedded:
      return "gltf-embedded";
    case ModelFormat::kGltfSeparate:
      return "gltf-separate";
    case ModelFormat::kGlb:
      return "glb";
  }
  return "";
}

// An existing file is replaced. Each case returns, so control gets past the switch only for a
// value outside the enumeration.
void WriteModel(const fs::path& path, const Mesh& mesh, ModelFormat format) {
  switch (format) {
    case ModelFormat::kStlBinary:
      return WriteFile(path, StlBinary(mesh));
    case ModelFormat::kStlAscii:
      return WriteFile(path, StlAscii(mesh));
    case ModelFormat::kObj:
      return WriteFile(path, Obj(mesh));
    case ModelFormat::kPlyAscii:
      return WriteFile(path, Ply(mesh, false));
    case ModelFormat::kPlyBinary:
      return WriteFile(path, Ply(mesh, true));
    case ModelFormat::kGltfEmbedded:
      // The lambda puts the whole buffer into the JSON as base64, so nothing but the JSON needs
      // writing.
      return WriteFile(path, TextBytes(Gltf(mesh, [](const std::vector<std::uint8_t>& buffer) {
                                         return "data:application/octet-stream;base64," +
                                                Base64(buffer);
                                       }).json));
    case ModelFormat::kGltfSeparate: {
      fs::path bin = path;
      bin.replace_extension(".bin");
      // The JSON names the .bin by file name alone, relative to itself, so the pair can be moved
      // together. For "a b.gltf" the file is "a b.bin" and the URI "a%20b.bin".
      const GltfModel model =
          Gltf(mesh, [&](const auto&) { return UriOf(bin.filename().string()); });
      WriteFile(bin, model.buffer);
      return WriteFile(path, TextBytes(model.json));
    }
    case ModelFormat::kGlb:
      return WriteFile(path, Glb(mesh));
  }
  throw std::invalid_argument("no such model format");
}
