#pragma once
// The generators of key G. Each writes its file under its own name in the current folder, or
// under the name it is given; the dialogs' decisions come from the user, or from the answers.
#include <string>

#include "bitmap/row_sink.h"
#include "display/dialog_answers.h"
#include "generators/shapes.h"

struct GeneratorRequest {
  std::string fileName;  // empty: the generator's own name, which the settings then take
  std::string shownAs;   // a file made under a temporary name: the name its failures give
  DialogAnswers answers;
  RowSink* sink = nullptr;  // a picture's rows: none, its BMP file
};

void SaveShapeAsInput(const GeneratorRequest& request = {}, const ShapeAnswers& shape = {});
void MakeRandomDotPattern(const GeneratorRequest& request = {});
void MakeRandomColorMap(const GeneratorRequest& request = {});
