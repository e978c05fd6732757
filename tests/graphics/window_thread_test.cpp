// A picture window run on a thread of its own: what the program hands over reaches the window in
// order, keys come back, and where no window comes up the fallback takes over where it was.
#include "platform/backends/window_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/console_backend.h"

namespace {

using namespace std::chrono_literals;

// What a window was asked to do, as lines of text, from whichever thread asked.
class Log {
 public:
  void Add(std::string line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
  }
  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// A frame's pixels as text: "2x1 7,8"; with the first palette entry's red when it is not 0.
std::string FrameText(std::span<const std::uint8_t> pixels, int width, int height,
                      const std::array<PresenterColour, 256>& palette) {
  std::string text = "frame " + std::to_string(width) + "x" + std::to_string(height);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    text += (i == 0 ? " " : ",") + std::to_string(pixels[i]);
  }
  if (palette[0].red != 0) text += " red " + std::to_string(palette[0].red);
  return text;
}

class FakeWindow : public PictureWindow {
 public:
  explicit FakeWindow(Log& log, bool firstFrameWaits = false)
      : log_(log), firstFrameWaits_(firstFrameWaits) {}
  ~FakeWindow() override {
    log_.Add(std::this_thread::get_id() == madeOn_ ? "gone" : "gone on another thread");
  }
  void Open(int width, int height) override {
    log_.Add("open " + std::to_string(width) + "x" + std::to_string(height));
  }
  void Close() override { log_.Add("close"); }
  void Present(std::span<const std::uint8_t> pixels, int width, int height,
               const std::array<PresenterColour, 256>& palette) override {
    log_.Add(FrameText(pixels, width, height, palette));
  }
  void WaitFrame() override { log_.Add("wait"); }
  void SetStatus(std::string_view status) override { log_.Add("status " + std::string(status)); }
  int PollKey() override {
    std::lock_guard lock(keysMutex);
    if (keys.empty()) return kKeyNone;
    const int key = keys.front();
    keys.erase(keys.begin());
    return key;
  }
  bool Showing() const override { return true; }
  bool FirstFrameWaits() const override { return firstFrameWaits_; }

  std::mutex keysMutex;
  std::vector<int> keys;

 private:
  Log& log_;
  bool firstFrameWaits_;
  std::thread::id madeOn_ = std::this_thread::get_id();
};

// One step of the program, as it calls the picture window.
enum class Step { Open, FrameA, FrameB, Status, Close };

void Take(PictureWindow& window, Step step) {
  const std::vector<std::uint8_t> a = {1, 2}, b = {3, 4};
  std::array<PresenterColour, 256> palette{};
  palette[0].red = 9;
  switch (step) {
    case Step::Open:
      window.Open(2, 1);
      break;
    case Step::FrameA:
      window.Present(a, 2, 1, palette);
      break;
    case Step::FrameB:
      window.Present(b, 2, 1, palette);
      break;
    case Step::Status:
      window.SetStatus("keys");
      break;
    case Step::Close:
      window.Close();
      break;
  }
}

// The window comes up (or not) only once the test lets it: until then everything waits.
struct Gate {
  std::promise<void> open;
  std::shared_future<void> opened = open.get_future().share();
};

TEST(WindowThread, WhatIsHandedOverReachesTheWindowInOrderAndAWaitingFrameIsReplaced) {
  Log log;
  Gate gate;
  {
    WindowThread thread(
        [&] {
          gate.opened.wait();
          return std::make_unique<FakeWindow>(log);
        },
        nullptr);
    for (Step step : {Step::Open, Step::FrameA, Step::FrameB, Step::Status, Step::Close, Step::Open,
                      Step::FrameA}) {
      Take(thread, step);
    }
    EXPECT_TRUE(thread.Showing());
    gate.open.set_value();
    EXPECT_TRUE(thread.WindowCameUp());
  }  // the thread ends once everything handed over is done
  const std::vector<std::string> expected = {
      "open 2x1", "frame 2x1 3,4 red 9", "status keys", "close",
      "open 2x1", "frame 2x1 1,2 red 9", "gone"};
  EXPECT_EQ(log.Lines(), expected);
}

// In a window that asks for it, a screen's first frame waits a frame's time for the picture drawn
// next; alone it is still shown, and whatever is handed over behind it (a task, the close) finds
// it shown first.
TEST(WindowThread, AScreensFirstFrameIsShownAloneAndBeforeWhatFollowsIt) {
  Log log;
  WindowThread thread([&] { return std::make_unique<FakeWindow>(log, true); }, nullptr);
  ASSERT_TRUE(thread.WindowCameUp());
  const auto shown = [&](std::size_t lines) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (log.Lines().size() < lines && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return log.Lines();
  };
  Take(thread, Step::Open);
  Take(thread, Step::FrameA);
  EXPECT_EQ(shown(2), (std::vector<std::string>{"open 2x1", "frame 2x1 1,2 red 9"}));
  Take(thread, Step::Close);
  Take(thread, Step::Open);
  Take(thread, Step::FrameB);
  EXPECT_EQ(thread.RunTask([&] {
    log.Add("task");
    return true;
  }),
            true);
  Take(thread, Step::Close);
  EXPECT_EQ(shown(7),
            (std::vector<std::string>{"open 2x1", "frame 2x1 1,2 red 9", "close", "open 2x1",
                                      "frame 2x1 3,4 red 9", "task", "close"}));
}

TEST(WindowThread, KeysTypedInTheWindowComeBackInOrder) {
  Log log;
  FakeWindow* window = nullptr;
  WindowThread thread(
      [&] {
        auto made = std::make_unique<FakeWindow>(log);
        made->keys = {'a', kKeyExtended + kKeyUp, 27};
        window = made.get();
        return made;
      },
      nullptr);
  ASSERT_TRUE(thread.WindowCameUp());
  std::vector<int> keys;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (keys.size() < 3 && std::chrono::steady_clock::now() < deadline) {
    const int key = thread.PollKey();
    if (key == kKeyNone) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } else {
      keys.push_back(key);
    }
  }
  EXPECT_EQ(keys, (std::vector<int>{'a', kKeyExtended + kKeyUp, 27}));
}

TEST(WindowThread, WhereNoWindowComesUpTheFallbackTakesOverWhereTheProgramWas) {
  const struct {
    std::vector<Step> before;  // handed over while the window was still coming up
    std::vector<std::string> fallback;
  } cases[] = {
      {{}, {}},
      {{Step::Open, Step::FrameA}, {"open 2x1", "frame 2x1 1,2 red 9"}},
      {{Step::Open, Step::FrameA, Step::FrameB}, {"open 2x1", "frame 2x1 3,4 red 9"}},
      {{Step::Open, Step::FrameA, Step::Close}, {}},
      {{Step::Open, Step::FrameA, Step::Close, Step::Open}, {"open 2x1"}},
      {{Step::Open, Step::FrameA, Step::Status},
       {"open 2x1", "frame 2x1 1,2 red 9", "status keys"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fallback.size());
    Log log;
    FakeWindow fallback(log);
    fallback.keys = {'k'};
    Gate gate;
    WindowThread thread(
        [&] {
          gate.opened.wait();
          return std::unique_ptr<PictureWindow>();
        },
        &fallback);
    for (Step step : c.before) Take(thread, step);
    gate.open.set_value();
    EXPECT_FALSE(thread.WindowCameUp());
    EXPECT_EQ(thread.PollKey(), 'k');  // the first call after the failure hands over
    EXPECT_EQ(log.Lines(), c.fallback);

    // From now on everything goes to the fallback.
    Take(thread, Step::Open);
    Take(thread, Step::FrameB);
    thread.WaitFrame();
    Take(thread, Step::Close);
    std::vector<std::string> expected = c.fallback;
    expected.insert(expected.end(), {"open 2x1", "frame 2x1 3,4 red 9", "wait", "close"});
    EXPECT_EQ(log.Lines(), expected);
  }
}

TEST(WindowThread, TasksRunOnTheWindowsThreadOrAreGivenBackWhereNoWindowCameUp) {
  for (const bool comesUp : {true, false}) {
    SCOPED_TRACE(comesUp);
    Log log;
    std::thread::id windowThread;
    WindowThread thread(
        [&]() -> std::unique_ptr<PictureWindow> {
          windowThread = std::this_thread::get_id();
          if (!comesUp) return nullptr;
          return std::make_unique<FakeWindow>(log);
        },
        nullptr, true);
    std::thread::id ranOn;
    const std::optional<bool> result = thread.RunTask([&] {
      ranOn = std::this_thread::get_id();
      return true;
    });
    if (comesUp) {
      EXPECT_EQ(result, true);
      EXPECT_EQ(ranOn, windowThread);
    } else {
      EXPECT_EQ(result, std::nullopt);
      EXPECT_EQ(ranOn, std::thread::id());
    }
    EXPECT_EQ(WindowThread::TaskHost(), &thread);
    {
      // A picture thread of another kind (the terminal's) hosts no tasks.
      const WindowThread other([] { return std::unique_ptr<PictureWindow>(); }, nullptr);
      EXPECT_EQ(WindowThread::TaskHost(), &thread);
    }
  }
  EXPECT_EQ(WindowThread::TaskHost(), nullptr);
}

// A window that starts when needed is made at the first of: a frame to show, the program
// waiting, a task for its thread, a question whether it came up; what came before waits for it.
// One that is never needed is never made.
TEST(WindowThread, AWindowThatStartsWhenNeededIsMadeAtTheFirstNeed) {
  enum class Need { Frame, Wait, FrameWait, Task, Question };
  for (const Need need : {Need::Frame, Need::Wait, Need::FrameWait, Need::Task, Need::Question}) {
    SCOPED_TRACE(static_cast<int>(need));
    Log log;
    std::atomic<int> made{0};
    WindowThread thread(
        [&] {
          ++made;
          return std::make_unique<FakeWindow>(log);
        },
        nullptr, false, true);
    Take(thread, Step::Open);
    Take(thread, Step::Status);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(made.load(), 0);
    switch (need) {
      case Need::Frame:
        Take(thread, Step::FrameA);
        break;
      case Need::Wait:
        thread.ProgramWaits();
        break;
      case Need::FrameWait:
        thread.WaitFrame();
        break;
      case Need::Task:
        EXPECT_EQ(thread.RunTask([] { return true; }), std::optional<bool>(true));
        break;
      case Need::Question:
        break;
    }
    EXPECT_TRUE(thread.WindowCameUp());
    EXPECT_EQ(made.load(), 1);
    thread.RunTask([] { return true; });  // everything before it has reached the window
    const std::vector<std::string> lines = log.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "open 2x1");
    EXPECT_EQ(lines[1], "status keys");
  }
  std::atomic<int> made{0};
  {
    WindowThread never([&] { return ++made, std::unique_ptr<PictureWindow>(); }, nullptr, false,
                       true);
    Take(never, Step::Open);
    Take(never, Step::Close);
  }
  EXPECT_EQ(made.load(), 0);
}

}  // namespace
