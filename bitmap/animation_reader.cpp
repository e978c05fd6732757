/*
 * Probes a file's leading bytes and hands its name to the GIF or APNG reader, which opens the file
 * anew. The APNG reader skips the 8 signature bytes unchecked, relying on the probe here.
 */
#include "bitmap/animation_reader.h"

#include <algorithm>
#include <array>

#include "bitmap/animation_formats.h"
#include "bitmap/png_file.h"
#include "platform/files.h"
#include "shell/refusal.h"

namespace {

enum class Kind { kNone, kGif, kApng };

// The format told by the first bytes; a PNG counts only with an acTL before its image data.
Kind KindOf(std::string_view name) {
  BinaryFile file;
  file.OpenRead(name);
  std::array<std::uint8_t, 8> head{};
  // Tested before the read, so an empty or 7-byte file gives kNone.
  if (file.Size() < static_cast<std::int64_t>(head.size())) return Kind::kNone;
  file.Read(head.data(), head.size());
  // Four bytes cover both GIF87a and GIF89a.
  if (std::equal(head.begin(), head.begin() + 4, "GIF8")) return Kind::kGif;
  // The read above left the file at byte 8, where the walk over the chunks must start.
  if (head == kPngSignature && HasAnimationControl(file)) return Kind::kApng;
  return Kind::kNone;
}

}  // namespace

bool IsAnimation(std::string_view name) {
  return KindOf(name) != Kind::kNone;
}

std::unique_ptr<AnimationFrames> OpenAnimation(std::string_view name, int maxSide) {
  switch (KindOf(name)) {
    case Kind::kGif:
      return OpenGifFrames(name, maxSide);
    case Kind::kApng:
      return OpenApngFrames(name, maxSide);
    case Kind::kNone:
      break;
  }
  // RefuseOperation does not return, so callers never get a null reader.
  RefuseOperation(std::string(name) + " is no animated GIF or APNG picture");
}
