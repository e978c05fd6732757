#pragma once
// Runs a picture window on a thread of its own. The window comes up while the program starts
// (or, where it starts when needed, once the program first waits or has a frame to show), and
// its drawing, the display's round trips and its events cost the program's thread no more
// than a copy of each frame. A frame that comes while the window still draws the one before
// takes the place of any frame still waiting: a slow display lowers the frame rate, not the
// drawing. Where the window cannot come up, the picture goes to the fallback instead, from the
// state it had reached by then.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/backends/window_input.h"

class WindowThread : public PictureWindow {
 public:
  using Factory = std::function<std::unique_ptr<PictureWindow>()>;
  // makeWindow runs on the thread and gives nothing where no window can come up; fallback (or
  // nullptr: nothing shown) then takes the picture and the keys. hostsTasks: the window's
  // library may be used from one thread at a time, so the process's other work with it (the
  // tone) is run on this thread while it exists (see TaskHost). startsWhenNeeded: the window is
  // made only once there is a frame to show, a task to run or a question about it, or the
  // program waits (ProgramWaits); until then what is handed over waits for it.
  WindowThread(Factory makeWindow, PictureWindow* fallback, bool hostsTasks = false,
               bool startsWhenNeeded = false);
  ~WindowThread() override;
  WindowThread(const WindowThread&) = delete;
  WindowThread& operator=(const WindowThread&) = delete;

  void Open(int width, int height) override;
  void Close() override;
  void Present(std::span<const std::uint8_t> pixels, int width, int height,
               const std::array<PresenterColour, 256>& palette) override;
  void WaitFrame() override;
  void SetStatus(std::string_view status) override;
  int PollKey() override;
  bool Showing() const override;
  void ProgramWaits() override { Begin(); }

  // Whether the window came up; waits until that is known.
  bool WindowCameUp();
  // Runs task on the window's thread, after what was handed over before, and gives its result;
  // nothing where the window did not come up (the caller then runs it itself).
  std::optional<bool> RunTask(const std::function<bool()>& task);
  // The window thread that hosts the tasks, while one exists.
  static WindowThread* TaskHost();

 private:
  using Clock = std::chrono::steady_clock;
  struct Command {
    enum class Kind { Open, Close, Frame, Status, Task } kind = Kind::Open;
    int width = 0, height = 0;
    std::string status;
    std::vector<std::uint8_t> pixels;
    std::array<PresenterColour, 256> palette{};
    std::function<bool()> task;
    std::promise<std::optional<bool>> result;
  };
  enum class State { Starting, Up, Failed };

  void Run();
  void Begin();  // the window is made now, if it was waiting to be needed
  void Push(Command command);
  void PrepareFrameBuffer(std::size_t bytes);
  bool FallenBack();

  Factory makeWindow_;
  PictureWindow* fallback_;
  bool hostsTasks_;

  std::mutex mutex_;               // guards what follows up to the program's side
  std::condition_variable wake_;   // for the thread: commands, or the end
  std::condition_variable known_;  // whether the window came up
  State state_ = State::Starting;
  bool begun_ = false;  // the window is being made, or was
  bool stop_ = false;
  std::deque<Command> commands_;
  std::deque<int> keys_;
  std::vector<std::uint8_t> spare_;  // a frame's buffer, kept for the next frame
  std::atomic<bool> failed_{false};

  // The program's side, used on its thread only.
  bool open_ = false;
  int width_ = 0, height_ = 0;
  std::string status_;
  bool fellBack_ = false;
  Clock::time_point lastFrame_{};

  std::thread thread_;  // last: it starts once everything above exists
};
