#pragma once
// Model files people have (STL binary and ASCII, OBJ, PLY, glTF 2.0 and GLB, and the other formats
// the model library reads) as the triangles of a Mesh. The library reads a file in a process of
// its own, with limits on its memory and time, so that a hostile file can at worst fail that
// process: every failure is a refusal of one line naming the file.
#include <string>
#include <string_view>

#include "generators/model.h"

// Whether the file is to be read as a model rather than as a picture: by its name's extension
// (any case) or, where that says nothing (standard input), by its first bytes. `shownName` is
// the name the user gave ("-" for standard input), `path` where the bytes are.
bool IsModelFile(const std::string& path, std::string_view shownName);

// The file's triangles with every node's transform applied; refused (RefuseOperation) with the
// reason, naming `shownName`, where the file is no model, is damaged, holds no triangle, holds a
// coordinate that is not finite, or goes beyond kMaxModelTriangles or the reader's limits.
Mesh LoadModel(const std::string& path, std::string_view shownName);

// The processor time the reader may take, and LoadModel within another (a fuzz target's, which
// meets files that keep the library busy for ever, and must go on in seconds).
inline constexpr int kModelReaderSeconds = 120;
// What the reader's process may take, in words for the help: "4 GiB of memory and 120 s of
// processor time".
std::string ModelReaderLimitsWords();
Mesh LoadModelWithin(const std::string& path, std::string_view shownName, int cpuSeconds);
