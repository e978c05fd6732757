#pragma once
// Pictures the interactive program's hide reads or writes as BMP files, made from or into PNG a
// row at a time through temporary files, so that memory stays a few rows whatever the height.
#include <string>

// A PNG (JPEG, WebP, true-colour BMP) depth picture as the 8-bit BMP the hide reads: the depths
// DepthPicture gives, written
// row by row into a temporary file (removed with the object), with the headers and palette an
// 8-bit picture of the program has.
class DepthSpool {
 public:
  DepthSpool(const std::string& png, int depthMax);
  ~DepthSpool();
  DepthSpool(const DepthSpool&) = delete;
  DepthSpool& operator=(const DepthSpool&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// An 8-bit BMP of the program's (rows at bfOffBits, 256 palette entries) as a palette PNG of the
// same pixels and palette, its rows read from the top.
void ConvertBmpToPng(const std::string& bmp, const std::string& png, const std::string& shownAs);
