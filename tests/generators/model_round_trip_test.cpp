// Meshes of some thousand triangles written in every format by the test writers and read back by
// the model reader, corner for corner in the order written, by name and as standard input's
// extensionless copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "generators/model_file.h"
#include "tests/support/model_shapes.h"
#include "tests/support/model_writers.h"
#include "tests/support/whole_program.h"

namespace {

void ExpectSameCorners(const Mesh& read, const Mesh& written) {
  ASSERT_EQ(read.Corners().size(), written.Corners().size());
  for (std::size_t k = 0; k < written.Corners().size(); ++k) {
    // Text formats go through the reader's own decimal conversion.
    const float want = written.Corners()[k];
    ASSERT_NEAR(read.Corners()[k], want, 1e-6 * std::max(1.0f, std::abs(want)))
        << "coordinate " << k;
  }
}

TEST(ModelRoundTrip, EveryFormatGivesBackTheTrianglesWritten) {
  TempFolder folder;
  const Mesh mesh = Joined({Transformed(TrefoilKnot(0.4, 60, 8), {20, -35, 70}, {0.5, -2, 3}),
                            Torus({-4, 1, -1}, 2, 0.5, 24, 12)});
  for (const ModelFormat format : kModelFormats) {
    SCOPED_TRACE(ModelFormatName(format));
    const std::string name = "model" + std::string(ModelExtension(format));
    WriteModel(name, mesh, format);
    EXPECT_TRUE(IsModelFile(name, name));
    ExpectSameCorners(LoadModel(name, name), mesh);
    if (format == ModelFormat::kGltfSeparate) continue;  // its buffer is in another file
    std::filesystem::copy_file(name, "copy", std::filesystem::copy_options::overwrite_existing);
    EXPECT_TRUE(IsModelFile("copy", "-"));
    ExpectSameCorners(LoadModel("copy", "-"), mesh);
  }
}

}  // namespace
