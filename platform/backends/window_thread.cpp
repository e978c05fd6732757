#include "platform/backends/window_thread.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <utility>

#include "platform/key_codes.h"

namespace {

constexpr auto kFrameInterval = std::chrono::milliseconds(16);
// The thread takes the window's events this often while nothing else wakes it.
constexpr auto kEventInterval = std::chrono::milliseconds(4);
constexpr std::size_t kMaxQueuedKeys = 64;  // like a keyboard buffer: later keys are dropped

std::atomic<WindowThread*> taskHost{nullptr};

}  // namespace

WindowThread::WindowThread(Factory makeWindow, PictureWindow* fallback, bool hostsTasks,
                           bool startsWhenNeeded)
    : makeWindow_(std::move(makeWindow)),
      fallback_(fallback),
      hostsTasks_(hostsTasks),
      begun_(!startsWhenNeeded),
      thread_([this] { Run(); }) {
  if (hostsTasks_) taskHost = this;
}

WindowThread::~WindowThread() {
  if (hostsTasks_) taskHost = nullptr;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

WindowThread* WindowThread::TaskHost() {
  return taskHost;
}

void WindowThread::Run() {
  {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return begun_ || stop_; });
    if (!begun_) return;  // gone before it was needed
  }
  std::unique_ptr<PictureWindow> window = makeWindow_();
  std::unique_lock lock(mutex_);
  if (!window) {
    state_ = State::Failed;
    // The frames stay for the fallback; tasks are given back to be run where they came from.
    for (Command& command : commands_) {
      if (command.kind == Command::Kind::Task) command.result.set_value(std::nullopt);
    }
    std::erase_if(commands_, [](const Command& c) { return c.kind == Command::Kind::Task; });
    failed_ = true;
    known_.notify_all();
    return;
  }
  state_ = State::Up;
  known_.notify_all();
  // Where the window asks for it, a screen just opened shows its first frame a frame's time later,
  // with what has been drawn by then: the black of the opening and the picture drawn over it a
  // few milliseconds later would otherwise be two whole frames.
  const bool firstFrameWaits = window->FirstFrameWaits();
  // The earliest time point stands for no frame waiting.
  Clock::time_point firstFrameDue = Clock::time_point::min();
  const auto onlyAFrameWaits = [this] {
    return commands_.size() == 1 && commands_.front().kind == Command::Kind::Frame;
  };
  for (;;) {
    while (!commands_.empty()) {
      if (onlyAFrameWaits() && !stop_ && Clock::now() < firstFrameDue) {
        // Anything else handed over (a task, the screen's close) ends the wait.
        wake_.wait_until(lock, firstFrameDue, [&] { return stop_ || !onlyAFrameWaits(); });
        continue;
      }
      Command command = std::move(commands_.front());
      commands_.pop_front();
      lock.unlock();
      switch (command.kind) {
        case Command::Kind::Open:
          window->Open(command.width, command.height);
          if (firstFrameWaits) firstFrameDue = Clock::now() + kFrameInterval;
          PrepareFrameBuffer(static_cast<std::size_t>(command.width) *
                             static_cast<std::size_t>(std::max(command.height, 0)));
          break;
        case Command::Kind::Close:
          window->Close();
          break;
        case Command::Kind::Frame:
          firstFrameDue = Clock::time_point::min();
          window->Present(command.pixels, command.width, command.height, command.palette);
          break;
        case Command::Kind::Status:
          window->SetStatus(command.status);
          break;
        case Command::Kind::Task:
          command.result.set_value(command.task());
          break;
      }
      lock.lock();
      if (command.kind == Command::Kind::Frame) spare_ = std::move(command.pixels);
    }
    if (stop_) break;
    lock.unlock();
    for (int key = window->PollKey(); key != kKeyNone; key = window->PollKey()) {
      std::lock_guard keys(mutex_);
      if (keys_.size() < kMaxQueuedKeys) keys_.push_back(key);
    }
    lock.lock();
    wake_.wait_for(lock, kEventInterval, [this] { return stop_ || !commands_.empty(); });
  }
  lock.unlock();
  window.reset();  // on the thread that made it
}

// A buffer for the screen's frames, made here while the program draws the screen's first frame:
// filling fresh memory takes a fault every 4 KiB, most of a millisecond for a large screen.
void WindowThread::PrepareFrameBuffer(std::size_t bytes) {
  {
    std::lock_guard lock(mutex_);
    if (spare_.capacity() >= bytes) return;
  }
  try {
    std::vector<std::uint8_t> fresh(bytes);
    std::lock_guard lock(mutex_);
    if (spare_.capacity() < bytes) spare_ = std::move(fresh);
  } catch (const std::bad_alloc&) {
    // Left to the program's side, which takes the buffer when it hands a frame over.
  }
}

void WindowThread::Begin() {
  {
    std::lock_guard lock(mutex_);
    if (begun_) return;
    begun_ = true;
  }
  wake_.notify_one();
}

void WindowThread::Push(Command command) {
  {
    std::lock_guard lock(mutex_);
    commands_.push_back(std::move(command));
  }
  wake_.notify_one();
}

bool WindowThread::FallenBack() {
  if (fellBack_) return true;
  if (!failed_) return false;
  fellBack_ = true;
  // What the window would have shown by now: the last frame since the screen last opened.
  std::optional<Command> frame;
  {
    std::lock_guard lock(mutex_);
    for (Command& command : commands_) {
      if (command.kind == Command::Kind::Open) frame.reset();
      if (command.kind == Command::Kind::Frame) frame = std::move(command);
    }
    commands_.clear();
  }
  if (fallback_ && open_) {
    fallback_->Open(width_, height_);
    if (frame) fallback_->Present(frame->pixels, frame->width, frame->height, frame->palette);
  }
  if (fallback_ && !status_.empty()) fallback_->SetStatus(status_);
  return true;
}

void WindowThread::Open(int width, int height) {
  open_ = true;
  width_ = width;
  height_ = height;
  if (FallenBack()) {
    if (fallback_) fallback_->Open(width, height);
    return;
  }
  Command command;
  command.width = width;
  command.height = height;
  Push(std::move(command));
}

void WindowThread::Close() {
  open_ = false;
  if (FallenBack()) {
    if (fallback_) fallback_->Close();
    return;
  }
  Command command;
  command.kind = Command::Kind::Close;
  Push(std::move(command));
}

void WindowThread::Present(std::span<const std::uint8_t> pixels, int width, int height,
                           const std::array<PresenterColour, 256>& palette) {
  Begin();
  if (FallenBack()) {
    if (fallback_) fallback_->Present(pixels, width, height, palette);
    return;
  }
  lastFrame_ = Clock::now();
  {
    std::lock_guard lock(mutex_);
    if (commands_.empty() || commands_.back().kind != Command::Kind::Frame) {
      Command command;
      command.kind = Command::Kind::Frame;
      command.pixels = std::move(spare_);
      commands_.push_back(std::move(command));
    }
    Command& frame = commands_.back();  // a frame still waiting is replaced
    frame.pixels.assign(pixels.begin(), pixels.end());
    frame.width = width;
    frame.height = height;
    frame.palette = palette;
  }
  wake_.notify_one();
}

void WindowThread::SetStatus(std::string_view status) {
  status_ = status;
  if (FallenBack()) {
    if (fallback_) fallback_->SetStatus(status);
    return;
  }
  Command command;
  command.kind = Command::Kind::Status;
  command.status = status;
  Push(std::move(command));
}

void WindowThread::WaitFrame() {
  Begin();
  if (FallenBack()) {
    if (fallback_) fallback_->WaitFrame();
    return;
  }
  const auto due = lastFrame_ + kFrameInterval;
  if (Clock::now() < due) std::this_thread::sleep_until(due);
  // Consecutive waits without a frame between them are paced too.
  lastFrame_ = Clock::now();
}

int WindowThread::PollKey() {
  if (FallenBack()) return fallback_ ? fallback_->PollKey() : kKeyNone;
  std::lock_guard lock(mutex_);
  if (keys_.empty()) return kKeyNone;
  const int key = keys_.front();
  keys_.pop_front();
  return key;
}

bool WindowThread::Showing() const {
  if (fellBack_) return fallback_ && fallback_->Showing();
  return open_;
}

bool WindowThread::WindowCameUp() {
  Begin();
  std::unique_lock lock(mutex_);
  known_.wait(lock, [this] { return state_ != State::Starting; });
  return state_ == State::Up;
}

std::optional<bool> WindowThread::RunTask(const std::function<bool()>& task) {
  Begin();
  std::future<std::optional<bool>> result;
  {
    std::lock_guard lock(mutex_);
    if (state_ == State::Failed) return std::nullopt;
    Command command;
    command.kind = Command::Kind::Task;
    command.task = task;
    result = command.result.get_future();
    commands_.push_back(std::move(command));
  }
  wake_.notify_one();
  return result.get();
}
