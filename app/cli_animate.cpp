// vorlax animate: a stereogram for each frame of a moving depth, with the same pattern in every
// frame (or, with --dots=dynamic, new dots in each), encoded a frame at a time: memory holds a
// frame or two whatever the number of frames.
#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/cli_commands.h"
#include "app/cli_console.h"
#include "app/cli_files.h"
#include "app/cli_hsr_depth.h"
#include "app/cli_hsr_marks.h"
#include "app/cli_hsr_output.h"
#include "app/cli_hsr_pattern.h"
#include "app/cli_hsr_run.h"
#include "app/cli_model.h"
#include "app/cli_pictures.h"
#include "app/cli_progress.h"
#include "app/cli_scenes.h"
#include "app/cli_streams.h"
#include "bitmap/animation_reader.h"
#include "bitmap/animation_writer.h"
#include "bitmap/png_rows.h"
#include "generators/generators.h"
#include "generators/model_file.h"
#include "generators/shapes.h"
#include "platform/signals.h"
#include "shell/random.h"
#include "shell/refusal.h"

namespace fs = std::filesystem;

namespace {

// Where the frames' depths come from, one frame at a time.
class FrameDepths {
 public:
  virtual ~FrameDepths() = default;
  virtual int Count() const = 0;  // -1 where not known ahead
  // Drawn at the size asked (scenes, models) rather than pictures scaled to it.
  virtual bool Drawn() const { return false; }
  // The next frame's depths; nothing after the last.
  virtual std::unique_ptr<DepthSource> Next() = 0;
};

class FileFrames final : public FrameDepths {
 public:
  explicit FileFrames(std::vector<std::string> names) : names_(std::move(names)) {}
  int Count() const override { return static_cast<int>(names_.size()); }
  std::unique_ptr<DepthSource> Next() override {
    if (next_ >= names_.size()) return nullptr;
    return OpenDepthSource(names_[next_++]);
  }

 private:
  std::vector<std::string> names_;
  std::size_t next_ = 0;
};

class AnimationDepths final : public FrameDepths {
 public:
  explicit AnimationDepths(const std::string& name)
      : frames_(OpenAnimation(name, kMaxCommandWidth)),
        rgba_(4 * static_cast<std::size_t>(frames_->Width()) *
              static_cast<std::size_t>(frames_->Height())),
        depths_(rgba_.size() / 4) {}
  int Count() const override { return frames_->DeclaredFrames(); }
  std::unique_ptr<DepthSource> Next() override {
    if (!frames_->NextFrame(rgba_)) return nullptr;
    for (std::size_t k = 0; k < depths_.size(); ++k) {
      const std::uint8_t* pixel = rgba_.data() + 4 * k;
      const std::int64_t level =
          (kLumaRed * pixel[0] + kLumaGreen * pixel[1] + kLumaBlue * pixel[2]) * pixel[3];
      const std::int64_t full = kLumaScale * 255 * 255;
      depths_[k] = static_cast<std::uint16_t>((level * kHsrNear + full / 2) / full);
    }
    return std::make_unique<MemoryDepths>(frames_->Width(), frames_->Height(), depths_);
  }

 private:
  std::unique_ptr<AnimationFrames> frames_;
  std::vector<std::uint8_t> rgba_;
  std::vector<std::uint16_t> depths_;
};

class SceneFrames final : public FrameDepths {
 public:
  SceneFrames(const std::string& name, const SceneSpace& space)
      : scene_(MakeScene(name, space)),
        space_(space),
        depths_(static_cast<std::size_t>(space.width) * static_cast<std::size_t>(space.height)) {}
  int Count() const override { return space_.frames; }
  bool Drawn() const override { return true; }
  std::unique_ptr<DepthSource> Next() override {
    if (next_ >= space_.frames) return nullptr;
    scene_->Frame(next_++, depths_);
    return std::make_unique<MemoryDepths>(space_.width, space_.height, depths_);
  }

 private:
  std::unique_ptr<Scene> scene_;
  SceneSpace space_;
  std::vector<std::uint16_t> depths_;
  int next_ = 0;
};

// A shape of vorlax shape, drawn once as its video mode draws it and turned in the picture's
// plane by `turn` degrees over the frames, scaled smoothly to the size (its indexes are depths).
class ShapeFrames final : public FrameDepths {
 public:
  ShapeFrames(const Shape& shape, const SceneSpace& space) : space_(space) {
    TemporaryFile drawn(TemporaryFolder() + "/shape.bmp");
    GeneratorRequest request;
    request.fileName = drawn.Path();
    request.shownAs = "the " + std::string(shape.name);
    request.answers.videoMode = {VideoModeAnswer::Kind::Mode,
                                 SmallestModeHolding({space.width, space.height})};
    request.answers.colours = [](const ColouredPicture&) {};
    ShapeAnswers answers{shape.menuKey, std::nullopt};
    if (shape.typesText) answers.message = "";
    SaveShapeAsInput(request, answers);
    picture_ = ReadBmpPicture(drawn.Path());
    // Its indexes from 0 to the highest it uses, as hide takes the shape's picture.
    const std::uint8_t highest = *std::max_element(picture_.pixels.begin(), picture_.pixels.end());
    toDepth_ = static_cast<double>(kHsrNear) / std::max<int>(highest, 1);
    depths_.resize(static_cast<std::size_t>(space.width) * static_cast<std::size_t>(space.height));
  }
  int Count() const override { return space_.frames; }
  bool Drawn() const override { return true; }
  std::unique_ptr<DepthSource> Next() override {
    if (next_ >= space_.frames) return nullptr;
    const double angle = space_.turn * next_++ / space_.frames * std::numbers::pi / 180.0;
    const double c = std::cos(angle), s = std::sin(angle);
    const double toX = static_cast<double>(picture_.width) / space_.width;
    const double toY = static_cast<double>(picture_.height) / space_.height;
    std::size_t k = 0;
    for (int y = 0; y < space_.height; ++y) {
      const double dy = y + 0.5 - space_.height / 2.0;
      for (int x = 0; x < space_.width; ++x, ++k) {
        const double dx = x + 0.5 - space_.width / 2.0;
        // The point of the unturned picture that turns to this pixel, in its own pixels.
        const double px = (c * dx + s * dy + space_.width / 2.0) * toX - 0.5;
        const double py = (-s * dx + c * dy + space_.height / 2.0) * toY - 0.5;
        depths_[k] = Sample(px, py);
      }
    }
    return std::make_unique<MemoryDepths>(space_.width, space_.height, depths_);
  }

 private:
  // Bilinear between the four pixels around (px, py); beyond the picture the far plane.
  std::uint16_t Sample(double px, double py) const {
    const int x0 = static_cast<int>(std::floor(px)), y0 = static_cast<int>(std::floor(py));
    const double fx = px - x0, fy = py - y0;
    const auto at = [this](int x, int y) -> double {
      if (x < 0 || y < 0 || x >= picture_.width || y >= picture_.height) return 0.0;
      return picture_
          .pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture_.width) +
                  static_cast<std::size_t>(x)];
    };
    const double top = at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx;
    const double bottom = at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx;
    return static_cast<std::uint16_t>(std::lround((top * (1 - fy) + bottom * fy) * toDepth_));
  }

  SceneSpace space_;
  IndexedPicture picture_;
  double toDepth_ = 257.0;
  std::vector<std::uint16_t> depths_;
  int next_ = 0;
};

// A model turned about the picture's vertical axis by `turn` degrees over the frames: fitted by
// its bounding sphere and its depths over one range for every frame, so that it keeps its size
// and a point its depth as it turns.
class ModelFrames final : public FrameDepths {
 public:
  ModelFrames(const std::string& name, const AnimateOptions& options, ProgressBar& progress)
      : frames_(options.frames), turn_(options.turn) {
    const PictureSize size = options.hide.size.value_or(kAnimationPictureSize);
    RequireModelSize(size);
    progress.Phase("reading " + name);
    mesh_ = LoadModel(name, name);
    view_ = ViewOf(options.hide.model, size);
    view_.roundFit = true;
    progress.Phase("measuring " + name);
    for (int frame = 0; frame < frames_; ++frame) {
      if (EndSignalArrived()) FailCommand("interrupted", InterruptedStatus());
      range_.Include(SeenDepths(mesh_, Turned(frame)));
    }
  }
  int Count() const override { return frames_; }
  bool Drawn() const override { return true; }
  std::unique_ptr<DepthSource> Next() override {
    if (next_ >= frames_) return nullptr;
    depths_ = ModelDepths(mesh_, Turned(next_++), range_);
    return std::make_unique<MemoryDepths>(view_.width, view_.height, depths_);
  }

 private:
  ModelView Turned(int frame) const {
    ModelView view = view_;
    view.turn = turn_ * frame / frames_;
    return view;
  }

  int frames_;
  double turn_;
  Mesh mesh_;
  ModelView view_;
  DepthRange range_;
  std::vector<std::uint16_t> depths_;
  int next_ = 0;
};

bool IsNumbered(const std::string& name) {
  return name.find('%') != std::string::npos;
}

std::string Numbered(const std::string& pattern, int number) {
  std::vector<char> name(pattern.size() + 32);
  std::snprintf(name.data(), name.size(), pattern.c_str(), number);
  return name.data();
}

// The files of a printf pattern: from 0 (or 1) on while they exist.
std::vector<std::string> NumberedFiles(const std::string& pattern) {
  std::vector<std::string> names;
  int number = fs::exists(Numbered(pattern, 0)) ? 0 : 1;
  for (; fs::exists(Numbered(pattern, number)); ++number) {
    if (static_cast<int>(names.size()) >= kMaxAnimationFrames) {
      FailCommand(pattern + ": more than " + std::to_string(kMaxAnimationFrames) + " frames");
    }
    names.push_back(Numbered(pattern, number));
  }
  if (names.empty()) FailCommand(pattern + ": no frame file (" + Numbered(pattern, 0) + ")");
  return names;
}

std::unique_ptr<FrameDepths> FramesOf(const AnimateOptions& options, ProgressBar& progress) {
  if (options.scene) {
    const PictureSize size = options.hide.size.value_or(kAnimationPictureSize);
    const SceneSpace space{size.width, size.height, options.frames, options.turn};
    if (MakeScene(*options.scene, space))
      return std::make_unique<SceneFrames>(*options.scene, space);
    const Shape* shape = FindShape(*options.scene);
    if (shape == nullptr) FailCommand("no shape is named " + *options.scene, 2);
    return std::make_unique<ShapeFrames>(*shape, space);
  }
  if (options.depths.size() == 1 && IsNumbered(options.depths[0])) {
    return std::make_unique<FileFrames>(NumberedFiles(options.depths[0]));
  }
  if (options.depths.size() == 1 && IsModelFile(options.depths[0], options.depths[0])) {
    RequireReadableFile(options.depths[0]);
    return std::make_unique<ModelFrames>(options.depths[0], options, progress);
  }
  if (options.depths.size() == 1 && IsAnimation(options.depths[0])) {
    return std::make_unique<AnimationDepths>(options.depths[0]);
  }
  for (const std::string& name : options.depths) RequireReadableFile(name);
  return std::make_unique<FileFrames>(options.depths);
}

enum class AnimationKind { Gif, Apng, Folder };

AnimationKind KindOf(const std::string& output) {
  if (IsNumbered(output)) return AnimationKind::Folder;
  std::string extension = fs::path(output).extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == ".gif") return AnimationKind::Gif;
  if (extension == ".png" || extension == ".apng") return AnimationKind::Apng;
  FailCommand(output +
                  ": the output must be named .gif, .png (an APNG) or with a number pattern "
                  "such as out/%04d.png (a PNG for each frame)",
              2);
}

// Frames as PNG files of their own, each made under a temporary name and renamed when whole; a
// run that fails removes the frames it made.
class FrameFiles {
 public:
  FrameFiles(std::string pattern, const PngRowWriter::Layout& layout)
      : pattern_(std::move(pattern)), layout_(layout) {}
  ~FrameFiles() {
    if (finished_) return;
    for (const std::string& name : made_) fs::remove(name);
  }
  void Add(std::span<const std::uint8_t> pixels) {
    const std::string name = Numbered(pattern_, static_cast<int>(made_.size()));
    TemporaryFile file(name);
    PngRowWriter png(file.Path(), layout_, name);
    const std::size_t row = static_cast<std::size_t>(layout_.width) *
                            (layout_.colour == PngRowWriter::Colour::Rgb ? 3 : 1);
    for (std::size_t y = 0; y < static_cast<std::size_t>(layout_.height); ++y) {
      png.WriteRow(pixels.subspan(y * row, row));
    }
    png.Finish();
    file.MoveInto(name);
    made_.push_back(name);
  }
  void Finish() { finished_ = true; }

 private:
  std::string pattern_;
  PngRowWriter::Layout layout_;
  std::vector<std::string> made_;
  bool finished_ = false;
};

// Frames encoded on a thread of their own while the next is made, from two buffers: the encoding
// (which cannot be shared out) then costs the run nothing beyond itself. An encoding's failure
// comes back to the thread that hands the frames.
class FrameEncoder {
 public:
  FrameEncoder(std::size_t frameBytes, std::function<void(std::span<const std::uint8_t>)> encode)
      : encode_(std::move(encode)) {
    for (auto& buffer : buffers_) buffer.resize(frameBytes);
    thread_ = std::thread([this] { Serve(); });
  }
  ~FrameEncoder() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  FrameEncoder(const FrameEncoder&) = delete;
  FrameEncoder& operator=(const FrameEncoder&) = delete;

  // The buffer to fill next, once the encoder is done with it.
  std::vector<std::uint8_t>& Next() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return pending_ != next_ && encoding_ != next_; });
    Rethrow();
    return buffers_[static_cast<std::size_t>(next_)];
  }
  // The buffer Next gave, filled: encoded after the frames before it.
  void Hand() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return pending_ < 0; });
    Rethrow();
    pending_ = next_;
    next_ ^= 1;
    lock.unlock();
    changed_.notify_all();
  }
  // Every frame handed is encoded.
  void Finish() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return pending_ < 0 && encoding_ < 0; });
    Rethrow();
  }

 private:
  void Rethrow() {
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }
  void Serve() {
    for (;;) {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return pending_ >= 0 || stopping_; });
      if (pending_ < 0) return;
      encoding_ = std::exchange(pending_, -1);
      lock.unlock();
      changed_.notify_all();
      std::exception_ptr failure;
      try {
        if (!failed_) encode_(buffers_[static_cast<std::size_t>(encoding_)]);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      if (failure) {
        failure_ = failure;
        failed_ = true;
      }
      encoding_ = -1;
      lock.unlock();
      changed_.notify_all();
    }
  }

  std::function<void(std::span<const std::uint8_t>)> encode_;
  std::array<std::vector<std::uint8_t>, 2> buffers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int next_ = 0;       // the buffer Next gives
  int pending_ = -1;   // handed, not yet taken
  int encoding_ = -1;  // being encoded
  bool stopping_ = false;
  bool failed_ = false;  // frames after a failed one are not encoded
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace

void RunAnimate(const AnimateOptions& options) {
  const HideOptions& hide = options.hide;
  const AnimationKind kind = KindOf(hide.output);
  const std::optional<DotsChoice> dots = ParseDots(hide.pattern);
  if (!dots) RequireReadableFile(hide.pattern);
  if (kind != AnimationKind::Folder) {
    RequireOutputPlace(hide.output);
    for (const std::string& depth : options.depths) {
      RequireOtherThan(hide.output, depth, "depth picture");
    }
    if (!dots) RequireOtherThan(hide.output, hide.pattern, "pattern");
  }

  CommandConsole console;  // terminating signals stop the run between batches
  std::optional<TemporaryFile> made;
  if (kind != AnimationKind::Folder) made.emplace(TemporaryBaseFor(hide.output));
  ProgressBar progress(hide.output, !hide.quiet);

  RunInProgram(console, [&] {
    StartAsFreshProgram();
    SeedAsAsked(hide.seed);
    const HsrPlanes planes = HsrPlanesOf(hide);
    const bool indexed = kind == AnimationKind::Gif || hide.paletteGiven;
    HsrPattern pattern = PatternOf(hide, hide.pattern, indexed);
    const std::uint64_t dotsSeed = pattern.dotsSeed;
    const std::unique_ptr<FrameDepths> frames = FramesOf(options, progress);
    const bool drawn = frames->Drawn();

    std::unique_ptr<DepthSource> source = frames->Next();
    if (!source) FailCommand("no frames");
    const int sourceWidth = source->Width(), sourceHeight = source->Height();
    std::optional<DepthRows> depth;
    depth.emplace(std::move(source), drawn ? std::nullopt : hide.size, hide.invert);
    const int width = depth->Width();
    const int pictureHeight = depth->Height();

    const bool trueColour = pattern.trueColour;
    Palette palette = trueColour ? Palette{} : OutputColours(hide, pattern);
    const MarkColours colours = MarkColoursOf(hide, pattern, palette);
    const int captionScale = hide.noCaption ? 0 : HsrCaptionScale(hide.mode, pictureHeight);
    const HsrMarks marks(hide.guideDots, width, pictureHeight, planes.far, captionScale, colours);
    const int height = pictureHeight + marks.StripRows();
    const std::size_t rowBytes = static_cast<std::size_t>(width) * (trueColour ? 3 : 1);
    const std::size_t frameBytes = rowBytes * static_cast<std::size_t>(height);

    AnimationLayout layout{width,
                           height,
                           trueColour,
                           &palette,
                           static_cast<int>(std::lround(100.0 / options.fps)),
                           options.loops};
    std::unique_ptr<AnimationWriter> writer;
    std::optional<FrameFiles> files;
    if (kind == AnimationKind::Gif) writer = MakeGifWriter(made->Path(), layout, hide.output);
    if (kind == AnimationKind::Apng) writer = MakeApngWriter(made->Path(), layout, hide.output);
    if (kind == AnimationKind::Folder) {
      files.emplace(hide.output, PngRowWriter::Layout{width, height,
                                                      trueColour ? PngRowWriter::Colour::Rgb
                                                                 : PngRowWriter::Colour::Palette,
                                                      8, &palette});
    }

    FrameEncoder encoder(frameBytes, [&writer, &files](std::span<const std::uint8_t> frame) {
      if (writer) {
        writer->AddFrame(frame);
      } else {
        files->Add(frame);
      }
    });
    HsrRun run(GeometryOf(hide, width), trueColour);
    const int count = frames->Count();
    for (int number = 0;; ++number) {
      if (options.dynamicDots && pattern.dots)
        pattern.dotsSeed = dotsSeed + 0x9E3779B97F4A7C15ULL * static_cast<std::uint64_t>(number);
      std::vector<std::uint8_t>& frame = encoder.Next();
      for (int y = 0; y < marks.StripRows(); ++y) {
        marks.Mark(y, std::span(frame).subspan(static_cast<std::size_t>(y) * rowBytes, rowBytes));
      }
      run.Run(*depth, pattern, marks.StripRows(), [&](Batch& batch) {
        for (int r = 0; r < batch.count; ++r) {
          const auto row =
              std::span(batch.bytes).subspan(static_cast<std::size_t>(r) * rowBytes, rowBytes);
          marks.Mark(batch.first + r, row);
          std::copy(row.begin(), row.end(),
                    frame.begin() + static_cast<std::ptrdiff_t>(
                                        static_cast<std::size_t>(batch.first + r) * rowBytes));
        }
      });
      encoder.Hand();
      progress.Update(number + 1, count > 0 ? count : number + 1);
      std::unique_ptr<DepthSource> next = frames->Next();
      if (!next) break;
      if (!hide.size && !drawn &&
          (next->Width() != sourceWidth || next->Height() != sourceHeight)) {
        FailCommand("frame " + std::to_string(number + 2) + " is " + std::to_string(next->Width()) +
                    " x " + std::to_string(next->Height()) + " pixels, not " +
                    std::to_string(sourceWidth) + " x " + std::to_string(sourceHeight) +
                    " as the first (--size scales every frame)");
      }
      depth.emplace(
          std::move(next),
          drawn ? std::nullopt : std::optional<PictureSize>(PictureSize{width, pictureHeight}),
          hide.invert);
    }
    encoder.Finish();
    if (writer) {
      writer->Finish();
      Deliver(*made, hide.output);
    } else {
      files->Finish();
    }
  });
}
