/*
 * Builds the same small model as bytes in several STL, OBJ, PLY and glTF forms, then checks what
 * the reader makes of them. The builders return whole files as strings; the fixture writes a
 * string into a temporary folder and passes the path to IsModelFile or LoadModel with the name to
 * be shown. kCorners is both the source of the files and the expected result, except for glTF,
 * whose nodes move the corners. Other tests feed damaged, oversized or foreign files and check the
 * refusal's wording or the yes-or-no answer.
 */
#include "generators/model_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "generators/model_reader.h"
#include "shell/refusal.h"
#include "tests/support/whole_program.h"

namespace {

using namespace std::string_literals;

// Two triangles, as the files below hold them.
const std::vector<float> kCorners = {0, 0, 0, 1, 0, 0, 0, 1, 0,  //
                                     0, 0, 1, 2, 0, 1, 0, 3, 1.5f};

// Copies memory in the machine's own byte order, so the binary files built from it are
// little-endian, as their formats need, only on a little-endian machine.
std::string Bytes(const void* data, std::size_t size) {
  return {static_cast<const char*>(data), size};
}

std::string FloatBytes(const std::vector<float>& values) {
  return Bytes(values.data(), values.size() * sizeof(float));
}

// std::to_string writes six decimals, so 1.5 becomes 1.500000. A coordinate needing more would
// come back rounded.
std::string Number(float value) {
  return std::to_string(value);
}

// The count is given apart from the corners so that a header can claim more triangles than follow.
// Each triangle takes 50 bytes: 12 of normal, 36 of corners and 2 of attributes, so kCorners makes
// 84 + 100 = 184 bytes.
std::string BinaryStl(const std::vector<float>& corners, std::uint32_t count) {
  std::string file(80, ' ');
  file += Bytes(&count, 4);
  for (std::size_t t = 0; t * 9 < corners.size(); ++t) {
    file += FloatBytes({0, 0, 1});
    // Two iterators in braces pick the vector's range constructor, as they cannot become floats.
    // The corners must come in whole nines, or the last range would run past the end.
    file += FloatBytes({corners.begin() + t * 9, corners.begin() + t * 9 + 9});
    file += std::string(2, '\0');
  }
  return file;
}

std::string BinaryStl(const std::vector<float>& corners) {
  return BinaryStl(corners, static_cast<std::uint32_t>(corners.size() / 9));
}

std::string AsciiStl() {
  std::string file = "solid two\n";
  for (std::size_t t = 0; t < 2; ++t) {
    file += " facet normal 0 0 1\n  outer loop\n";
    for (std::size_t k = t * 9; k < t * 9 + 9; k += 3) {
      file += "   vertex " + Number(kCorners[k]) + " " + Number(kCorners[k + 1]) + " " +
              Number(kCorners[k + 2]) + "\n";
    }
    file += "  endloop\n endfacet\n";
  }
  return file + "endsolid two\n";
}

std::string ObjVertices(const std::vector<float>& corners) {
  std::string file;
  for (std::size_t k = 0; k < corners.size(); k += 3) {
    file += "v " + Number(corners[k]) + " " + Number(corners[k + 1]) + " " +
            Number(corners[k + 2]) + "\n";
  }
  return file;
}

// OBJ counts vertices from 1. The six are listed without sharing, so the faces give the corners
// back in the order of kCorners.
std::string Obj() {
  return "# two triangles\n" + ObjVertices(kCorners) + "f 1 2 3\nf 4 5 6\n";
}

// The counts are fixed at 6 vertices and 2 faces, so both bodies below must hold exactly that
// many; only the format word varies.
std::string PlyHeader(std::string_view format) {
  return "ply\nformat " + std::string(format) +
         " 1.0\nelement vertex 6\nproperty float x\nproperty float y\nproperty float z\n"
         "element face 2\nproperty list uchar int vertex_indices\nend_header\n";
}

std::string AsciiPly() {
  std::string file = PlyHeader("ascii");
  for (std::size_t k = 0; k < kCorners.size(); k += 3) {
    file +=
        Number(kCorners[k]) + " " + Number(kCorners[k + 1]) + " " + Number(kCorners[k + 2]) + "\n";
  }
  return file + "3 0 1 2\n3 3 4 5\n";
}

std::string BinaryPly() {
  std::string file = PlyHeader("binary_little_endian") + FloatBytes(kCorners);
  // A face is a count byte of 3 and three 4-byte indexes from 0, 13 bytes in all: 0 1 2, then 3 4
  // 5.
  for (std::int32_t first : {0, 3}) {
    const std::int32_t face[3] = {first, first + 1, first + 2};
    file += '\3' + Bytes(face, sizeof face);
  }
  return file;
}

// Takes three bytes at a time as a 24-bit group and writes it as four 6-bit digits. The 72 bytes
// of kCorners divide evenly and give 96 digits without padding.
std::string Base64(const std::string& bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    std::uint32_t group = 0;
    const std::size_t count = std::min<std::size_t>(3, bytes.size() - at);
    for (std::size_t k = 0; k < 3; ++k) {
      // The cast keeps a byte above 127 from being sign-extended over the bytes already in the
      // group. Places past the end count as zero.
      group = group << 8 | (k < count ? static_cast<std::uint8_t>(bytes[at + k]) : 0);
    }
    for (std::size_t k = 0; k < 4; ++k) {
      // A group of n bytes has n + 1 meaningful digits: one byte gives two digits and "==", two
      // bytes give three and "=".
      text += k <= count ? kDigits[(group >> (18 - 6 * k)) & 63] : '=';
    }
  }
  return text;
}

// A glTF of the two triangles (unindexed) under a node translated by 10 in x whose child,
// scaled by 2, names the mesh; `uri` where its buffer is, none for a GLB's own; `view` the
// buffer view its positions name.
std::string Gltf(const std::string& uri, int view = 0) {
  // The accessor's 6 positions of 12 bytes fill the 72-byte buffer, and its bounds are those of
  // kCorners. Changing kCorners means changing these numbers too.
  return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],)"
         R"("nodes":[{"translation":[10,0,0],"children":[1]},{"scale":[2,2,2],"mesh":0}],)"
         R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],)"
         R"("accessors":[{"bufferView":)" +
         std::to_string(view) +
         R"(,"componentType":5126,"count":6,"type":"VEC3",)"
         R"("min":[0,0,0],"max":[2,3,1.5]}],)"
         R"("bufferViews":[{"buffer":0,"byteLength":72}],)"
         R"("buffers":[{"byteLength":72)" +
         (uri.empty() ? std::string() : R"(,"uri":")" + uri + "\"") + "}]}";
}

std::string Embedded() {
  return "data:application/octet-stream;base64," + Base64(FloatBytes(kCorners));
}

// The child's scale applies before the parent's translation, which touches x alone: corner (2, 0,
// 1) becomes (14, 0, 2).
std::vector<float> TransformedByGltfNodes() {
  std::vector<float> corners = kCorners;
  for (std::size_t k = 0; k < corners.size(); ++k) corners[k] = corners[k] * 2 + (k % 3 ? 0 : 10);
  return corners;
}

std::string Chunk(std::string data, char pad, std::string_view type) {
  while (data.size() % 4 != 0) data += pad;
  // Taken after padding, because a GLB chunk's length counts its padding and has to be a multiple
  // of 4.
  const auto length = static_cast<std::uint32_t>(data.size());
  return Bytes(&length, 4) + std::string(type) + data;
}

std::string Glb() {
  const std::string chunks =
      Chunk(Gltf(""), ' ', "JSON") + Chunk(FloatBytes(kCorners), '\0', std::string("BIN\0", 4));
  // The last number is the length of the whole file, so it includes these 12 header bytes. The
  // explicit 4 above keeps the zero byte in the chunk's type.
  const std::uint32_t header[3] = {0x46546c67, 2, static_cast<std::uint32_t>(12 + chunks.size())};
  return Bytes(header, sizeof header) + chunks;
}

class ModelFileTest : public ::testing::Test {
 protected:
  // The file's path in the test's own folder.
  std::string Write(const std::string& name, const std::string& bytes) {
    WriteTextFile(name, bytes);
    // The file is written by its bare name and handed back with the folder in front, so both must
    // lead to the same file.
    return (folder.Path() / name).string();
  }

  // The refusal's reason for reading the file, checked to be one line naming it.
  std::string Refusal(const std::string& name, const std::string& bytes) {
    const std::string path = Write(name, bytes);
    try {
      LoadModel(path, name);
    } catch (const OperationRefused& refusal) {
      // A search from the end that may start no later than 0 finds the name only at the very
      // beginning.
      EXPECT_EQ(refusal.reason.rfind(name, 0), 0u) << refusal.reason;
      EXPECT_EQ(refusal.reason.find('\n'), std::string::npos) << refusal.reason;
      return refusal.reason;
    }
    // Reached only when LoadModel returned normally. The failure is recorded without stopping the
    // test, so the caller goes on with an empty reason.
    ADD_FAILURE() << name << " was read";
    return {};
  }

  TempFolder folder;
};

void ExpectCorners(const Mesh& mesh, const std::vector<float>& expected) {
  // Stops this helper on a size mismatch, so the loop cannot index past the mesh's corners.
  ASSERT_EQ(mesh.Corners().size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    EXPECT_NEAR(mesh.Corners()[k], expected[k], 1e-5) << "coordinate " << k;
  }
}

struct Format {
  const char* name;
  std::string bytes;
};

std::vector<Format> Formats() {
  return {{"binary.stl", BinaryStl(kCorners)},
          {"ascii.stl", AsciiStl()},
          {"model.obj", Obj()},
          {"ascii.ply", AsciiPly()},
          {"binary.ply", BinaryPly()},
          {"embedded.gltf",
           Gltf("data:application/octet-stream;base64," + Base64(FloatBytes(kCorners)))},
          {"model.glb", Glb()}};
}

bool IsGltf(const std::string& name) {
  // The shared start of ".gltf" and ".glb"; no other name in Formats contains it.
  return name.find(".gl") != std::string::npos;
}

TEST_F(ModelFileTest, ReadsEveryFormatByNameAndByContents) {
  for (const Format& format : Formats()) {
    SCOPED_TRACE(format.name);
    const std::vector<float> expected = IsGltf(format.name) ? TransformedByGltfNodes() : kCorners;
    const std::string named = Write(format.name, format.bytes);
    EXPECT_TRUE(IsModelFile(named, format.name));
    ExpectCorners(LoadModel(named, format.name), expected);
    // Standard input's copy: no extension, shown as "-".
    const std::string copy = Write("copy", format.bytes);
    EXPECT_TRUE(IsModelFile(copy, "-"));
    ExpectCorners(LoadModel(copy, "-"), expected);
  }
}

TEST_F(ModelFileTest, ReadsAGltfBufferBesideIt) {
  // The buffer has to be on disk before the load, since the glTF names it by a path relative to
  // itself.
  Write("model.bin", FloatBytes(kCorners));
  const std::string path = Write("model.gltf", Gltf("model.bin"));
  ExpectCorners(LoadModel(path, "model.gltf"), TransformedByGltfNodes());
}

TEST_F(ModelFileTest, TriangulatesPolygonsAndSkipsLinesAndPoints) {
  const std::string path = Write(
      "quad.obj", ObjVertices({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}) + "f 1 2 3 4\nl 1 3\np 2\n");
  const Mesh mesh = LoadModel(path, "quad.obj");
  // The loop below reads 18 floats, so it must not run with fewer triangles.
  ASSERT_EQ(mesh.Triangles(), 2u);
  double area = 0;
  for (std::size_t t = 0; t < 2; ++t) {
    const float* c = &mesh.Corners()[t * 9];
    EXPECT_EQ(c[2] + c[5] + c[8], 0);
    // Half the cross product's size, so either diagonal is accepted: (0,0), (1,0), (1,1) gives
    // 0.5.
    area += std::abs((c[3] - c[0]) * (c[7] - c[1]) - (c[6] - c[0]) * (c[4] - c[1])) / 2;
  }
  EXPECT_DOUBLE_EQ(area, 1);  // the quad covered once
}

TEST_F(ModelFileTest, RefusesDamagedFilesNamingThem) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> withNan = kCorners;
  // 13 / 9 is 1, the second triangle, and index 1 lies in the first; the refusals count triangles
  // from 1.
  withNan[13] = nan;
  std::vector<float> withInf = kCorners;
  withInf[1] = -inf;
  // In huge.stl, 0x80000000 triangles of 50 bytes are a multiple of 2^32, so a size worked out in
  // 32 bits would wrap to 0 and seem to fit the empty body. The OBJ indexes reach past the six
  // vertices in both directions.
  const struct {
    const char* name;
    std::string bytes;
    std::string reason;  // within the refusal; empty where the library's words give it
  } cases[] = {
      {"short.stl", BinaryStl({kCorners.begin(), kCorners.begin() + 9}, 3),
       "short.stl is truncated: its header counts 3 triangles, the file holds 1"},
      {"huge.stl", BinaryStl({}, 0x80000000u),
       "huge.stl is truncated: its header counts 2147483648 triangles, the file holds 0"},
      {"header.stl", std::string(40, 'x'), "header.stl is truncated"},
      {"nan.stl", BinaryStl(withNan), "nan.stl: a corner of triangle 2 is not a finite number"},
      {"inf.stl", BinaryStl(withInf), "inf.stl: a corner of triangle 1 is not a finite number"},
      {"nan.obj", "v nan 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "is not a finite number"},
      {"index.obj", ObjVertices(kCorners) + "f 1 2 4000000000\n", ""},
      {"negative.obj", ObjVertices(kCorners) + "f -1 -2 -9\n", ""},
      {"lines.obj", ObjVertices(kCorners) + "l 1 2\n", "lines.obj holds no triangles"},
      {"garbage.ply", "\x13\x99garbage\0\xff"s, ""},
      {"garbage.glb", "glTF\x02\0\0\0\xff\xff\xff\xff"s + std::string(20, '\xee'), ""},
      {"empty.obj", "", "empty.obj is empty"},
      {"missing.gltf", Gltf("missing.bin"), ""},
      {"view.gltf", Gltf(Embedded(), 7), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string reason = Refusal(c.name, c.bytes);
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
  }
}

// The file on disk is always called "file", so only the shown name and the contents can decide. A
// model's extension counts in any letter case but yields to a picture's signature; for "-" the
// contents decide alone.
TEST_F(ModelFileTest, ToldFromPicturesByNameAndContents) {
  const struct {
    const char* name;
    std::string bytes;
    bool model;
  } cases[] = {
      {"MODEL.STL", "anything at all", true},
      {"Model.Gltf", "{}", true},
      {"scene.dae", "<COLLADA/>", true},
      {"picture.stl", "\x89PNG\r\n\x1a\n....", false},
      {"picture.obj", "BM" + std::string(60, '\0'), false},
      {"photo.ply", "\xff\xd8\xff\xe0", false},
      {"photo.glb", "RIFF\x10\0\0\0WEBPVP8 "s, false},
      {"anim.off", "GIF89a", false},
      {"short.glb", "RIFF", true},
      {"-", BinaryStl(kCorners), true},
      {"-", AsciiStl(), true},
      {"-", "ply\r\nformat ascii 1.0\n", true},
      {"-", Glb(), true},
      {"-", "  " + Gltf(""), true},
      {"-", "# made by hand\nv 1 2 3\n", true},
      {"-", "solid ground", false},
      {"-", "plain text", false},
      {"notes.txt", "nothing of a model", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.bytes.substr(0, 8));
    EXPECT_EQ(IsModelFile(Write("file", c.bytes), c.name), c.model);
  }
}

// One mesh of `triangles` named by `nodes` nodes: a model of their product, in a small file.
std::string InstancedGltf(std::size_t triangles, std::size_t nodes) {
  // Every corner is the same point, so the accessor's bounds are exact. The triangles have no
  // area, and the reader must still count them.
  const std::vector<float> corners(triangles * 9, 0.5f);
  std::string children;
  // Node 0 is the parent, so its children are numbered from 1: three nodes give "1,2,3".
  for (std::size_t k = 1; k <= nodes; ++k) children += (k > 1 ? "," : "") + std::to_string(k);
  std::string json = R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],)"
                     R"("nodes":[{"children":[)" +
                     children + "]}";
  for (std::size_t k = 0; k < nodes; ++k) json += R"(,{"mesh":0})";
  const std::string bytes = std::to_string(corners.size() * 4);
  return json +
         R"(],"meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],)"
         R"("accessors":[{"bufferView":0,"componentType":5126,"count":)" +
         std::to_string(triangles * 3) +
         R"(,"type":"VEC3","min":[0.5,0.5,0.5],"max":[0.5,0.5,0.5]}],)"
         R"("bufferViews":[{"buffer":0,"byteLength":)" +
         bytes + R"(}],"buffers":[{"byteLength":)" + bytes +
         R"(,"uri":"data:application/octet-stream;base64,)" + Base64(FloatBytes(corners)) + "\"}]}";
}

TEST_F(ModelFileTest, RefusesMoreTrianglesThanAModelMayHave) {
  // 4097 x 4096 is one node's mesh more than the most.
  ASSERT_EQ(kMaxModelTriangles, 4096u * 4096u);
  EXPECT_EQ(Refusal("many.gltf", InstancedGltf(4096, 4097)),
            "many.gltf has more than 16777216 triangles (the most a model may have)");
  // The mesh counts once for each node naming it, 12288 triangles here, so reuse alone is no
  // reason to refuse.
  EXPECT_EQ(LoadModel(Write("some.gltf", InstancedGltf(4096, 3)), "some.gltf").Triangles(),
            3u * 4096u);
}

TEST(ModelReason, IsOneLineOfWholeCharactersWithinItsLength) {
  // A run of control characters becomes a single space. The literal is split because the "e" of
  // "end" would otherwise be read as another hex digit of the escape.
  EXPECT_EQ(OneLine("OBJ: bad\r\n\tline\x7f"
                    "end\n"),
            "OBJ: bad line end");
  // Cut before a character of several bytes that would cross the end.
  const std::string reason = OneLine(std::string(kMaxModelReason - 1, 'a') + "\xc3\xa9tait");
  // One byte of room is left for a two-byte character, so the whole character goes and the result
  // is one byte short of the limit.
  EXPECT_EQ(reason, std::string(kMaxModelReason - 1, 'a'));
  EXPECT_EQ(OneLine(std::string(300, 'b')).size(), kMaxModelReason);
}

}  // namespace
