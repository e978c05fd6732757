#pragma once
// A model where a depth picture goes: read in its own process, drawn by the z-buffer at the size
// asked, and written as the depth map vorlax depth makes, so that a hide of the model and a hide
// of its depth map are the same picture.
#include <cstdint>
#include <string>
#include <vector>

#include "app/cli_commands.h"
#include "app/cli_progress.h"
#include "generators/model.h"

// The depth of a model as drawn: width x height from the top, 0 where nothing is.
struct DrawnModel {
  int width = 0;
  int height = 0;
  std::vector<std::uint16_t> depths;
};

// How the options see a model in a picture of this size.
ModelView ViewOf(const ModelOptions& options, const PictureSize& size);
// A size the z-buffer can hold, else refused naming the limit.
void RequireModelSize(const PictureSize& size);
// The model at `path` (shown as `name`) read and drawn, its depths 0 .. `top`.
DrawnModel DrawModel(const std::string& path, const std::string& name, const ModelOptions& options,
                     const PictureSize& size, ProgressBar& progress, int top = 65535);
// The depths as a grey PNG of `bits` (8 or 16; depths 0 .. 255 for 8).
void WriteDepthPng(const DrawnModel& model, const std::string& path, const std::string& shownAs,
                   int bits);
