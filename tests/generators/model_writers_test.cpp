// The test model writers keep the rules of their formats that a lenient reader would let pass:
// sizes, counts, alignment and the glTF buffer's bytes.
#include "tests/support/model_writers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/model_shapes.h"
#include "tests/support/whole_program.h"

namespace {

namespace fs = std::filesystem;

// Puts the bytes together lowest first, whatever the machine's own order: 0 1 0 0 gives 256.
// Reading past the end throws from at() and so fails the test.
std::uint32_t U32At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t k = 0; k < 4; ++k) v |= std::uint32_t{bytes.at(at + k)} << (8 * k);
  return v;
}

float F32At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return std::bit_cast<float>(U32At(bytes, at));
}

// Expects only base64 digits up to the first "=", as other characters are not checked for. Bits
// left over at the end are dropped.
std::vector<std::uint8_t> FromBase64(std::string_view text) {
  constexpr std::string_view kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<std::uint8_t> bytes;
  std::uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    if (c == '=') break;
    bits = bits << 6 | static_cast<std::uint32_t>(kDigits.find(c));
    // count is the number of bits not yet written out. Over four digits it goes 6, 12 to 4, 10 to
    // 2, 8 to 0, which yields three bytes; older bits higher up are cut off by the cast.
    if ((count += 6) >= 8) bytes.push_back(static_cast<std::uint8_t>(bits >> (count -= 8)));
  }
  return bytes;
}

// The text between `before` and the next `after` in `text`.
std::string Between(const std::string& text, std::string_view before, std::string_view after) {
  const std::size_t from = text.find(before);
  if (from == std::string::npos) return "";
  const std::size_t start = from + before.size();
  // Without a later `after`, the length comes out larger than what remains and substr gives the
  // rest of the text.
  return text.substr(start, text.find(after, start) - start);
}

// A final newline adds no empty line, so the number of lines can be compared with the number of
// records.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class ModelWritersTest : public ::testing::Test {
 protected:
  TempFolder folder;
  // All six coordinates are exact in binary, so the tests can compare their decimal text and their
  // bounds without a tolerance.
  const Mesh box = Box({-1.5, 0, 0.25}, {2, 3.125, 4});
};

TEST_F(ModelWritersTest, BinaryStlHoldsTheCountAndFiftyBytesATriangleWithOutwardNormals) {
  WriteModel("box.stl", box, ModelFormat::kStlBinary);
  const std::vector<std::uint8_t> bytes = ReadFileBytes("box.stl");
  // 84 bytes of header and count plus 12 records of 50 make 684. The loop relies on this size.
  ASSERT_EQ(bytes.size(), 84u + 50u * 12u);
  EXPECT_NE(std::string(bytes.begin(), bytes.begin() + 5), "solid");  // else read as ASCII
  EXPECT_EQ(U32At(bytes, 80), 12u);
  for (std::size_t t = 0; t < 12; ++t) {
    SCOPED_TRACE(t);
    const std::size_t at = 84 + 50 * t;
    double length = 0, outwards = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      const double n = F32At(bytes, at + 4 * k);
      // The record starts with the normal, and the three corners follow at 12, 24 and 36; their
      // mean is the triangle's centre.
      const double centre = (F32At(bytes, at + 12 + 4 * k) + F32At(bytes, at + 24 + 4 * k) +
                             F32At(bytes, at + 36 + 4 * k)) /
                            3.0;
      // Midpoints of the box's sides, such as (-1.5 + 2) / 2 = 0.25. They must change along with
      // the box.
      const double boxCentre = k == 0 ? 0.25 : k == 1 ? 1.5625 : 2.125;
      length += n * n;
      // Adds up the dot product of the normal and the way from the box's centre to the triangle's.
      // In a convex solid it is positive exactly when the normal points outwards.
      outwards += n * (centre - boxCentre);
    }
    EXPECT_NEAR(length, 1.0, 1e-6);
    EXPECT_GT(outwards, 0.0);
    EXPECT_EQ(bytes.at(at + 48) | bytes.at(at + 49), 0);  // no attribute bytes
  }
}

TEST_F(ModelWritersTest, IndexedFormatsCountEachCornerOnce) {
  // A box's 36 corners are 8 vertices; OBJ counts them from 1, PLY from 0.
  WriteModel("box.obj", box, ModelFormat::kObj);
  // low and high start outside the expected 1 to 8, so they can only reach those values through
  // indexes read from the file.
  int vertices = 0, faces = 0, low = 99, high = 0;
  for (const std::string& line : Lines(ReadTextFile("box.obj"))) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    vertices += kind == "v";
    if (kind != "f") continue;
    ++faces;
    for (int index; words >> index;) low = std::min(low, index), high = std::max(high, index);
  }
  EXPECT_EQ(vertices, 8);
  EXPECT_EQ(faces, 12);
  EXPECT_EQ(low, 1);
  EXPECT_EQ(high, 8);

  for (ModelFormat format : {ModelFormat::kPlyAscii, ModelFormat::kPlyBinary}) {
    SCOPED_TRACE(ModelFormatName(format));
    WriteModel("box.ply", box, format);
    const std::vector<std::uint8_t> bytes = ReadFileBytes("box.ply");
    const std::string text(bytes.begin(), bytes.end());
    // The marker and its newline are 11 characters; the body starts right after them.
    const std::size_t body = text.find("end_header\n") + 11;
    // Lines are checked by position, with the three coordinate properties at 3 to 5, so an extra
    // header line would fail the test.
    const std::vector<std::string> header = Lines(text.substr(0, body));
    EXPECT_EQ(header.at(0), "ply");
    EXPECT_EQ(header.at(2), "element vertex 8");
    EXPECT_EQ(header.at(6), "element face 12");
    EXPECT_EQ(header.at(7), "property list uchar int vertex_indices");
    if (format == ModelFormat::kPlyBinary) {
      EXPECT_EQ(header.at(1), "format binary_little_endian 1.0");
      ASSERT_EQ(bytes.size() - body, 8u * 12u + 12u * 13u);  // 3 floats; a count and 3 ints
      for (std::size_t f = 0; f < 12; ++f) {
        // The faces come after all 8 vertices of 12 bytes, each as one count byte and three 4-byte
        // indexes.
        const std::size_t at = body + 8 * 12 + 13 * f;
        EXPECT_EQ(bytes.at(at), 3);
        for (std::size_t k = 0; k < 3; ++k) EXPECT_LT(U32At(bytes, at + 1 + 4 * k), 8u);
      }
    } else {
      EXPECT_EQ(header.at(1), "format ascii 1.0");
      EXPECT_EQ(Lines(text.substr(body)).size(), 8u + 12u);
    }
  }
}

TEST_F(ModelWritersTest, GlbChunksAreAlignedAndTheirLengthsAddUp) {
  // Meshes of several sizes, so that the JSON chunk's text needs each amount of padding.
  for (int segments = 3; segments < 9; ++segments) {
    SCOPED_TRACE(segments);
    WriteModel("model.glb", UvSphere({0, 0, 0}, 1, 2, segments), ModelFormat::kGlb);
    const std::vector<std::uint8_t> bytes = ReadFileBytes("model.glb");
    // The least a file with two chunks can have: a 12-byte header and two chunk headers of 8. The
    // fixed offsets below depend on it.
    ASSERT_GE(bytes.size(), 28u);
    EXPECT_EQ(U32At(bytes, 0), 0x46546C67u);  // "glTF"
    EXPECT_EQ(U32At(bytes, 4), 2u);
    EXPECT_EQ(U32At(bytes, 8), bytes.size());
    const std::uint32_t jsonLength = U32At(bytes, 12);
    EXPECT_EQ(U32At(bytes, 16), 0x4E4F534Au);  // "JSON"
    EXPECT_EQ(jsonLength % 4, 0u);
    const std::string json(bytes.begin() + 20, bytes.begin() + 20 + jsonLength);
    EXPECT_EQ(json.at(json.find_last_not_of(' ')), '}') << "padded with spaces";
    // The JSON text starts at 20, after the file header and its own chunk header, so the second
    // chunk begins where that text and its padding end.
    const std::size_t bin = 20 + jsonLength;
    const std::uint32_t binLength = U32At(bytes, bin);
    EXPECT_EQ(U32At(bytes, bin + 4), 0x004E4942u);  // "BIN\0"
    EXPECT_EQ(binLength % 4, 0u);
    EXPECT_EQ(bin + 8 + binLength, bytes.size());
    // Takes the first byteLength in the JSON up to the next brace, so the buffer's must come first
    // and be the last entry of its object.
    EXPECT_EQ(Between(json, "\"byteLength\":", "}"), std::to_string(binLength));
    EXPECT_EQ(json.find("\"uri\""), std::string::npos);
  }
}

TEST_F(ModelWritersTest, GltfBufferIsTheSameBytesInEveryFormAndItsBoundsAreExact) {
  WriteModel("embedded.gltf", box, ModelFormat::kGltfEmbedded);
  // The space in the name shows that the buffer's address is percent-encoded while the file on
  // disk keeps the plain name.
  WriteModel("two words.gltf", box, ModelFormat::kGltfSeparate);
  WriteModel("box.glb", box, ModelFormat::kGlb);
  const std::string embedded = ReadTextFile("embedded.gltf");
  const std::string separate = ReadTextFile("two words.gltf");
  const std::vector<std::uint8_t> glb = ReadFileBytes("box.glb");

  const std::vector<std::uint8_t> buffer =
      FromBase64(Between(embedded, "\"uri\":\"data:application/octet-stream;base64,", "\""));
  // 8 vertices of three floats are 96 bytes and 36 indexes of 4 bytes are 144, so 240 in all.
  EXPECT_EQ(buffer.size(), 8u * 12u + 36u * 4u);  // the positions, then the indexes
  EXPECT_EQ(Between(separate, "\"uri\":\"", "\""), "two%20words.bin");
  EXPECT_EQ(ReadFileBytes(fs::path("two words.bin")), buffer);
  const std::size_t bin = 20 + U32At(glb, 12);
  // Skips the chunk's length and type. Comparing through to the end of the file also rules out
  // anything after the buffer.
  EXPECT_EQ(std::vector<std::uint8_t>(glb.begin() + bin + 8, glb.end()), buffer);
  // Readers check the positions against the accessor's bounds, which must be the floats' own.
  for (const std::string* json : {&embedded, &separate}) {
    // The text stops before the closing bracket, so the expected string has only the opening one.
    EXPECT_EQ(Between(*json, "\"min\":", "]"), "[-1.5,0,0.25");
    EXPECT_EQ(Between(*json, "\"max\":", "]"), "[2,3.125,4");
  }
}

}  // namespace
