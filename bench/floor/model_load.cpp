// The floor of vorlax depth: the model library loading the file, with the reading steps the
// program asks of it, and nothing else (no walk over the scene, no release: the program's reader
// process ends without one too).
#include <assimp/cimport.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: model_load MODEL\n");
    return 2;
  }
  const aiScene* scene = aiImportFile(argv[1], aiProcess_Triangulate);
  if (scene == nullptr) {
    std::fprintf(stderr, "model_load: %s\n", aiGetErrorString());
    return 1;
  }
  std::printf("%u meshes\n", scene->mNumMeshes);
  return 0;
}
