/*
 * Tells model files from pictures and loads a model as a Mesh, leaving the parsing to a child
 * process. A file's head, its size and first bytes, settles the picture test, the format where the
 * names say nothing, and the cheap STL checks. Loading keeps a fixed order: choose the format,
 * check the head, run the reader, look at how the run ended, and only then read its reply.
 * Failures on that path leave through RefuseOperation, so later steps rely on earlier checks.
 */
#include "generators/model_file.h"

#include <assimp/cimport.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "generators/model_reader.h"
#include "platform/isolated_run.h"
#include "shell/refusal.h"

namespace {

constexpr std::size_t kHeadBytes = 4096;  // what the contents are told by
constexpr std::uint64_t kStlHeader = 84;
constexpr std::uint64_t kStlTriangle = 50;
constexpr std::array<std::string_view, 9> kModelExtensions = {"stl", "obj", "ply", "gltf", "glb",
                                                              "off", "3ds", "dae", "fbx"};
// The library reads pictures as textures, but a picture is the program's own.
constexpr std::array<std::string_view, 7> kPictureExtensions = {"bmp",  "png", "jpg", "jpeg",
                                                                "webp", "gif", "map"};

struct Head {
  std::vector<std::uint8_t> bytes;  // the first kHeadBytes
  std::uint64_t size = 0;           // of the whole file
  std::string_view Text() const {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
  }
};

// The head of a file, nothing where it cannot be read (a name still to be checked).
std::optional<Head> HeadIfReadable(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file || !file.seekg(0, std::ios::end)) return std::nullopt;
  const std::streamoff size = file.tellg();
  if (size < 0 || !file.seekg(0)) return std::nullopt;
  Head head;
  head.size = static_cast<std::uint64_t>(size);
  // Sized to what the file holds, so a short read below is a failure and not a small file. An
  // empty file succeeds with size 0, which lets CheckBeforeReading name that reason.
  head.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(head.size, kHeadBytes)));
  if (!file.read(reinterpret_cast<char*>(head.bytes.data()),
                 static_cast<std::streamsize>(head.bytes.size()))) {
    return std::nullopt;
  }
  return head;
}

// Lower-case and without the dot: "a/Part.STL" gives "stl". A dot in a directory's name does not
// count, so "v1.2/part" gives nothing, and neither does a name ending in a dot.
std::string ExtensionOf(std::string_view name) {
  const std::size_t slash = name.find_last_of('/');
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  std::string extension(name.substr(dot + 1));
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

bool IsModelExtension(const std::string& extension) {
  if (extension.empty()) return false;
  if (std::find(kModelExtensions.begin(), kModelExtensions.end(), extension) !=
      kModelExtensions.end()) {
    return true;
  }
  if (std::find(kPictureExtensions.begin(), kPictureExtensions.end(), extension) !=
      kPictureExtensions.end()) {
    return false;
  }
  return aiIsExtensionSupported(("." + extension).c_str()) == AI_TRUE;
}

bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

bool IsPicture(const Head& head) {
  const std::string_view text = head.Text();
  return StartsWith(text, "\x89PNG") || StartsWith(text, "BM") ||
         StartsWith(text, "\xff\xd8\xff") ||
         (StartsWith(text, "RIFF") && text.size() >= 12 && text.substr(8, 4) == "WEBP") ||
         StartsWith(text, "GIF8");
}

// The count is little-endian in bytes 80 to 83, so the highest byte is taken first: 02 01 00 00
// gives 1 << 8 | 2 = 258. The head must hold 84 bytes; callers test the size before.
std::uint32_t StlCount(const Head& head) {
  std::uint32_t count = 0;
  for (int k = 3; k >= 0; --k) count = count << 8 | head.bytes[80 + static_cast<std::size_t>(k)];
  return count;
}

// True only for an exact fit: 12 triangles need 84 + 50 * 12 = 684 bytes. The sum is in 64 bits,
// so a large count cannot wrap round to a small size.
bool IsBinaryStl(const Head& head) {
  return head.size >= kStlHeader && kStlHeader + kStlTriangle * StlCount(head) == head.size;
}

std::string_view Trimmed(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

// The format the first bytes show, as its extension; empty where they show none.
std::string SniffedFormat(const Head& head) {
  const std::string_view text = head.Text();
  const std::string_view trimmed = Trimmed(text);
  // Tested before the text forms, because a binary STL's free header may itself begin with
  // "solid".
  if (IsBinaryStl(head)) return "stl";
  if (StartsWith(trimmed, "solid") && trimmed.find("facet") != std::string_view::npos) {
    return "stl";
  }
  if (StartsWith(text, "ply\n") || StartsWith(text, "ply\r\n")) return "ply";
  if (StartsWith(text, "glTF")) return "glb";
  if (StartsWith(trimmed, "{") && trimmed.find("\"asset\"") != std::string_view::npos) {
    return "gltf";
  }
  // The loosest test, so it comes last: any line of the head that starts with "v " is enough.
  if (StartsWith(text, "v ") || text.find("\nv ") != std::string_view::npos) return "obj";
  return {};
}

// Our own checks where a clear reason is cheap, before the library sees the file.
void CheckBeforeReading(const Head& head, const std::string& format, std::string_view shown) {
  const std::string name(shown);
  if (head.size == 0) RefuseOperation(name + " is empty");
  if (format != "stl" || IsBinaryStl(head)) return;
  // Too short for StlCount to read. A text STL may be this small, so one that opens with "solid"
  // goes on to the library.
  if (head.size < kStlHeader) {
    if (StartsWith(Trimmed(head.Text()), "solid")) return;
    RefuseOperation(name +
                    " is truncated: a binary STL's header alone is 84 bytes, the file holds " +
                    std::to_string(head.size));
  }
  const std::uint64_t count = StlCount(head);
  const std::uint64_t needed = kStlHeader + kStlTriangle * count;
  // The library computes the size in 32 bits: a count that wraps to the file's size passes it.
  const bool wraps = static_cast<std::uint32_t>(needed) == head.size;
  // In a text STL bytes 80 to 83 are text, which read as a count asks for far more than the file
  // holds, so "solid" excuses a shortfall. It does not where the size wraps: a count of 2^31 needs
  // 84 + 50 * 2^31 bytes, whose low 32 bits are 84, the size of a bare header.
  if (needed > head.size && (wraps || !StartsWith(Trimmed(head.Text()), "solid"))) {
    RefuseOperation(name + " is truncated: its header counts " + std::to_string(count) +
                    " triangles, the file holds " +
                    std::to_string((head.size - kStlHeader) / kStlTriangle));
  }
}

// 120 s of processor time allow 250 s on the clock. The reply has room for the header and the
// largest model accepted, at 9 floats of 4 bytes a triangle.
IsolationLimits ReaderLimits(int cpuSeconds) {
  IsolationLimits limits;
  limits.cpuSeconds = cpuSeconds;
  limits.wallSeconds = 2 * cpuSeconds + 10;  // room for a busy machine
  limits.resultBytes = sizeof(ModelReplyHeader) + kMaxModelTriangles * 36;
  return limits;
}

std::string LimitsText(const IsolationLimits& limits) {
  return std::to_string(limits.memory >> 30) + " GiB of memory, " +
         std::to_string(limits.cpuSeconds) + " s";
}

// Called only when the run did not end as Done. NotStarted leaves the switch for the last line,
// where the run's number is read as an errno.
[[noreturn]] void RefuseFailedRun(const IsolatedResult& run, const IsolationLimits& limits,
                                  const std::string& name) {
  switch (run.End()) {
    case IsolatedEnd::Signal:
      RefuseOperation(name + ": the model reader failed (signal " + std::to_string(run.Number()) +
                      ")");
    case IsolatedEnd::ExitStatus:
      RefuseOperation(name + ": the model reader failed (exit status " +
                      std::to_string(run.Number()) + ")");
    case IsolatedEnd::BeyondLimits:
      RefuseOperation(name + ": the model reader went beyond its limits (" + LimitsText(limits) +
                      ")");
    case IsolatedEnd::TooMuchOutput:
      RefuseOperation(name + ": the model reader failed (its reply was too long)");
    case IsolatedEnd::Interrupted:
      RefuseOperation(name + ": reading the model was interrupted");
    case IsolatedEnd::NotStarted:
    case IsolatedEnd::Done:
      break;
  }
  RefuseOperation(name + ": the model reader could not start (" + std::strerror(run.Number()) +
                  ")");
}

// The child's reply, checked as outside input; the mesh keeps its corners where they are mapped.
Mesh MeshOfReply(IsolatedResult run, const std::string& name) {
  const std::span<const std::byte> reply = run.Bytes();
  ModelReplyHeader header;
  if (reply.size() < sizeof header) RefuseOperation(name + ": the model reader failed (no reply)");
  std::memcpy(&header, reply.data(), sizeof header);
  const std::span<const std::byte> body = reply.subspan(sizeof header);
  if (header.magic == kModelReplyMagic && header.kind == kModelTooManyTriangles) {
    RefuseOperation(name + " has more than " + std::to_string(kMaxModelTriangles) +
                    " triangles (the most a model may have)");
  }
  // A failure whose count disagrees with its bytes, or is above the limit, falls through to the
  // damaged reply below.
  if (header.magic == kModelReplyMagic && header.kind == kModelFailure &&
      header.count == body.size() && header.count <= kMaxModelReason) {
    const std::string reason(reinterpret_cast<const char*>(body.data()), body.size());
    RefuseOperation(name + " is not a model this program reads: " + OneLine(reason));
  }
  // The count is bounded before it is multiplied, and the bytes must match exactly: 2 triangles
  // are 72 bytes. The corners span below depends on this for its length.
  if (header.magic != kModelReplyMagic || header.kind != kModelTriangles ||
      header.count > kMaxModelTriangles || header.count * 36 != body.size()) {
    RefuseOperation(name + ": the model reader failed (a damaged reply)");
  }
  if (header.count == 0) RefuseOperation(name + " holds no triangles");
  // The mapping is the floats' storage (page-aligned, the header a multiple of 4 bytes).
  const std::span<const float> corners(reinterpret_cast<const float*>(body.data()),
                                       static_cast<std::size_t>(header.count) * 9);
  // Not finite: every exponent bit set. Tested as whole numbers, many at a time, the triangle
  // looked for only where there is one (a million triangles: 2 ms rather than 8).
  std::uint32_t unfinished = 0;
  // 1.0 is 0x3f800000 and passes; infinity is 0x7f800000 and a NaN has the same exponent bits, so
  // both set the flag.
  for (const float value : corners) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    unfinished |= (bits & 0x7f800000u) == 0x7f800000u ? 1u : 0u;
  }
  const auto bad = unfinished == 0 ? corners.end()
                                   : std::find_if(corners.begin(), corners.end(), [](float value) {
                                       return !std::isfinite(value);
                                     });
  // Nine floats to a triangle, counted from 1: float 20 gives 20 / 9 + 1 = 3.
  if (bad != corners.end()) {
    RefuseOperation(name + ": a corner of triangle " +
                    std::to_string((bad - corners.begin()) / 9 + 1) + " is not a finite number");
  }
  Mesh mesh;
  // The corners span points into the run's bytes, so moving the run must leave them where they
  // are. The shared holder keeps them alive as long as the mesh.
  mesh.holder = std::make_shared<const IsolatedResult>(std::move(run));
  mesh.held = corners;
  return mesh;
}

}  // namespace

// The bytes can overrule the name: a PNG called part.stl is a picture. Otherwise a model extension
// is enough, and only without one does the sniffed format decide. A file that cannot be read gives
// false; LoadModel is what refuses it.
bool IsModelFile(const std::string& path, std::string_view shownName) {
  const std::optional<Head> head = HeadIfReadable(path);
  if (!head || IsPicture(*head)) return false;
  return IsModelExtension(ExtensionOf(shownName)) || !SniffedFormat(*head).empty();
}

std::string ModelReaderLimitsWords() {
  const IsolationLimits limits = ReaderLimits(kModelReaderSeconds);
  return std::to_string(limits.memory >> 30) + " GiB of memory and " +
         std::to_string(limits.cpuSeconds) + " s of processor time";
}

Mesh LoadModel(const std::string& path, std::string_view shownName) {
  return LoadModelWithin(path, shownName, kModelReaderSeconds);
}

Mesh LoadModelWithin(const std::string& path, std::string_view shownName, int cpuSeconds) {
  const std::string name(shownName);
  const std::optional<Head> readable = HeadIfReadable(path);
  if (!readable) RefuseOperation(name + ": cannot read it");
  const Head& head = *readable;
  // By its own name the library finds what the file names beside it (a glTF's buffers); a file
  // without a name it knows (standard input's copy) is read as what its name or bytes say.
  std::string format = ExtensionOf(path);
  std::string hint;
  // An empty hint has the reader open the file by its path. The shown name's extension goes before
  // the sniffed bytes; where neither tells a format, the hint stays empty.
  if (!IsModelExtension(format)) {
    format =
        IsModelExtension(ExtensionOf(shownName)) ? ExtensionOf(shownName) : SniffedFormat(head);
    hint = format;
  }
  CheckBeforeReading(head, format, shownName);
  const IsolationLimits limits = ReaderLimits(cpuSeconds);
  IsolatedResult run =
      RunIsolated([&](IsolatedOutput& out) { ReadModelInChild(path, hint, out); }, limits);
  // The reply is read only after a run that ended as Done; one cut short may have left part of it.
  if (run.End() != IsolatedEnd::Done) RefuseFailedRun(run, limits, name);
  return MeshOfReply(std::move(run), name);
}
