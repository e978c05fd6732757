#include "engine/row_workshop.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <thread>
#include <type_traits>
#include <vector>

#include "bitmap/row_reader.h"
#include "engine/hide.h"
#include "engine/row_pool.h"
#include "engine/rows.h"
#include "platform/large_block.h"
#include "shell/settings.h"

namespace {

// One row made side by side: what it is made from, and what it becomes. The bytes are left
// uninitialised: only the positions the reads store and the row's pixels are ever read. They lie
// in a large block that nothing touches before the rows, or the threads taking the memory, do.
struct RowBytes {
  std::array<std::uint8_t, kRowBufferSize> pattern;  // the pattern row as read
  std::array<std::uint8_t, kRowBufferSize> read;     // the input row as read
  std::array<std::uint8_t, kRowBufferSize> made;
};

struct RowJob {
  int row = 0;
  int inputRow = 0;  // the input row to read, counted from the bottom
  RowBytes* bytes = nullptr;
  std::size_t patternStored = 0;  // positions 0 .. n - 1 of each that the reads stored
  std::size_t readStored = 0;
  std::exception_ptr failedRead;  // reading the input row failed: nothing was made
  std::exception_ptr fault;       // making the row failed
};

// A thread's own working rows.
struct WorkRows {
  EngineRow pattern;
  EngineRow depth;
};

constexpr int kRowsPerBatch = 256;

// A batch of rows: their pattern rows read, then read and made by the pool, then handed on.
struct RowBatch {
  std::span<RowJob> jobs;  // kRowsPerBatch of them
  int count = 0;
  std::exception_ptr failedRead;  // reading the pattern row after the batch's last row failed
};

// What rows made side by side work with, kept from one run to the next, so that a session's later
// runs start their threads and take their megabytes of rows only once.
struct RowWorkshop {
  explicit RowWorkshop(int threads)
      : pool(threads), work(static_cast<std::size_t>(pool.Threads()), nullptr) {
    constexpr auto kBatch = static_cast<std::size_t>(kRowsPerBatch);
    for (std::size_t i = 0; i < jobs.size(); ++i) jobs[i].bytes = &bytes[i];
    for (std::size_t i = 0; i < batches.size(); ++i) {
      batches[i].jobs = std::span(jobs).subspan(i * kBatch, kBatch);
    }
  }
  ~RowWorkshop() { pool.Wait(); }  // no thread still at work on what goes
  RowWorkshop(const RowWorkshop&) = delete;
  RowWorkshop& operator=(const RowWorkshop&) = delete;
  // Not zeroed: a run's first rows would otherwise wait for megabytes of zeros.
  LargeArray<RowBytes> bytes{2 * static_cast<std::size_t>(kRowsPerBatch)};
  std::vector<RowJob> jobs{bytes.size()};
  std::array<RowBatch, 2> batches;
  RowPool pool;
  // Thread `thread`'s working rows, made when it first needs them: the threads zero their own
  // memory side by side. Only that thread calls it. The memory is the workshop's: a thread that
  // takes none from the heap needs no heap of its own, which the C library would map for each
  // thread, all while the program starts beside them.
  WorkRows& RowsOf(int thread) {
    WorkRows*& rows = work.at(static_cast<std::size_t>(thread));
    if (!rows) {
      std::byte* place = workRows.Data() + static_cast<std::size_t>(thread) * sizeof(WorkRows);
      rows = std::construct_at(reinterpret_cast<WorkRows*>(place));
    }
    return *rows;
  }
  static_assert(std::is_trivially_destructible_v<WorkRows>, "left as they are when the block goes");
  LargeBlock workRows{static_cast<std::size_t>(pool.Threads()) * sizeof(WorkRows)};
  std::vector<WorkRows*> work;          // one for each thread of the pool, none made yet
  std::function<void(int, int)> touch;  // StartRowThreads' work, while the pool may still do it
};

RowWorkshop& Workshop(int threads) {
  static std::unique_ptr<RowWorkshop> kept;
  if (!kept || kept->pool.Threads() != threads) {
    kept.reset();
    kept = std::make_unique<RowWorkshop>(threads);
  }
  return *kept;
}

int rowThreads = 0;  // 0: as many as the machine has

int RowThreads() {
  if (rowThreads > 0) return rowThreads;
  return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1U, 16U));
}

// Rows are independent of each other when the reads of a row store every position that its
// pattern row and depth row are made from: uncompressed rows, and a repeat no wider than the
// pattern. Otherwise a row takes stale positions of RowBuffer from the row before (a short
// run-length row, a repeat wider than the pattern), and the rows are made one at a time.
bool RowsIndependent(const RowSources& files) {
  const BITMAPINFOHEADER& pattern = files.patternHeaders.info;
  return files.inputHeaders.info.biCompression == kBiRgb && pattern.biCompression == kBiRgb &&
         CurrentSettings.RepeatScale <= pattern.biWidth;
}

// One run's rows side by side: what its steps share.
struct SideBySide {
  const RowSources& files;
  const RowGeometry geometry;
  const std::size_t repeat;
  RowWorkshop& workshop;
  int nextRow;                 // the next row to read
  int nextInputRow = 0;        // the same, counted from the bottom
  RowBatch* making = nullptr;  // the batch the pool is making
};

// Item `item` of the batch being made, on the pool's thread `thread`: its input row read where it
// lies, then made. A failed read and a fault while the row is made are kept apart:
// one at a time, the first would end the run before the row is marked, the second after.
void MakeRow(SideBySide& run, int item, int thread) {
  RowJob& job = run.making->jobs[static_cast<std::size_t>(item)];
  job.failedRead = nullptr;
  job.fault = nullptr;
  try {
    job.readStored = run.files.input.RowInto(job.inputRow, job.bytes->read);
  } catch (...) {
    job.failedRead = std::current_exception();
    return;
  }
  try {
    WorkRows& rows = run.workshop.RowsOf(thread);
    RowGeometry own = run.geometry;
    own.row = job.row;
    MakePatternRowFrom(std::span(job.bytes->pattern).first(run.repeat), rows.pattern, own.width);
    MakeDepthRowFrom(std::span(job.bytes->read).first(job.readStored), rows.depth, own.width);
    ComputeRow(rows.pattern, rows.depth, own, job.bytes->made);
  } catch (...) {
    job.fault = std::current_exception();
  }
}

// The next rows of a batch, on this thread: their pattern rows read in turn, and where their input
// rows lie. A failed read ends the batch, and the run after it.
void ReadBatch(SideBySide& run, RowBatch& batch) {
  RowSource& pattern = run.files.pattern;
  batch.count = 0;
  batch.failedRead = nullptr;
  try {
    for (; batch.count < kRowsPerBatch && run.nextRow >= 0; ++batch.count, --run.nextRow) {
      RowJob& job = batch.jobs[static_cast<std::size_t>(batch.count)];
      job.row = run.nextRow;
      // Uncompressed rows: each read stores the same positions, so they go straight into the
      // row's own buffers.
      job.patternStored = pattern.NextPatternRowInto(job.bytes->pattern);
      job.inputRow = run.nextInputRow++;
    }
  } catch (...) {
    batch.failedRead = std::current_exception();
    run.nextRow = -1;
  }
}

void StartMaking(SideBySide& run, RowBatch& batch, const std::function<void(int, int)>& make) {
  run.making = &batch;
  run.workshop.pool.Start(batch.count, make);
}

// RowBuffer as the row left it, made one at a time: the positions the reads store, then the row
// made; the positions no read stores keep what they held before the run.
void RestoreRowBuffer(const RowJob& job, int width) {
  std::copy_n(job.bytes->pattern.begin(), job.patternStored, RowBuffer.begin());
  std::copy_n(job.bytes->read.begin(), job.readStored, RowBuffer.begin());
  std::copy_n(job.bytes->made.begin(), width, RowBuffer.begin());
}

// The batch's rows handed on in order; false once the run stops. RowBuffer is restored after the
// batch's last row too, where the run may end: after the last rows, or at a failed read next.
bool DeliverBatch(const RowBatch& batch, int width, const RowDelivery& deliver) {
  for (int item = 0; item < batch.count; ++item) {
    const RowJob& job = batch.jobs[static_cast<std::size_t>(item)];
    // One at a time, the run would end here, before the row is marked.
    if (job.failedRead) std::rethrow_exception(job.failedRead);
    const auto throwFault = [&job] {
      if (job.fault) std::rethrow_exception(job.fault);
    };
    const bool goOn = deliver(RowOut{job.row, job.bytes->made, throwFault,
                                     [&job, width] { RestoreRowBuffer(job, width); }});
    if (!goOn || item == batch.count - 1) RestoreRowBuffer(job, width);
    if (!goOn) return false;
  }
  return true;
}

}  // namespace

void SetRowThreads(int threads) {
  rowThreads = threads;
}

void StartRowThreads() {
  if (rowThreads < 0) return;
  RowWorkshop& workshop = Workshop(RowThreads());
  if (workshop.touch) {
    // The memory is taken (or being taken): only threads that ended while idle start again.
    workshop.pool.StartEnded();
    return;
  }
  workshop.touch = [&workshop](int item, int thread) {
    workshop.RowsOf(thread);
    RowBytes& bytes = workshop.bytes[static_cast<std::size_t>(item)];
    bytes.pattern.fill(0);
    bytes.read.fill(0);
    bytes.made.fill(0);
  };
  // The program goes on meanwhile; the first rows wait for what is left.
  workshop.pool.Start(static_cast<int>(workshop.jobs.size()), workshop.touch);
}

bool CanMakeRowsSideBySide(const RowSources& files) {
  return rowThreads >= 0 && RowsIndependent(files) && files.input.RowsAnywhere();
}

// Each batch is read while the one before is made, and handed on while the next is made.
void MakeRowsSideBySide(const RowSources& files, RowGeometry geometry, const RowDelivery& deliver) {
  const BITMAPINFOHEADER& input = files.inputHeaders.info;
  PrepareDepthTable();
  RowWorkshop& workshop = Workshop(RowThreads());
  RowPool& pool = workshop.pool;
  pool.Wait();  // the rows' memory may still be being taken
  SideBySide run{files, geometry, static_cast<std::size_t>(CurrentSettings.RepeatScale), workshop,
                 input.biHeight - 1};
  const std::function<void(int, int)> make = [&run](int item, int thread) {
    MakeRow(run, item, thread);
  };
  // Whatever ends the run, no row is being made when the batches go.
  struct Settle {
    RowPool& pool;
    ~Settle() { pool.Wait(); }
  } settle{pool};

  std::array<RowBatch, 2>& batches = workshop.batches;
  ReadBatch(run, batches[0]);
  StartMaking(run, batches[0], make);
  for (std::size_t turn = 0;; ++turn) {
    RowBatch& current = batches[turn % 2];
    RowBatch& next = batches[(turn + 1) % 2];
    next.count = 0;
    if (!current.failedRead) ReadBatch(run, next);
    pool.Wait();
    StartMaking(run, next, make);
    if (!DeliverBatch(current, geometry.width, deliver)) return;
    if (current.failedRead) std::rethrow_exception(current.failedRead);
    if (next.count == 0) return;
  }
}
