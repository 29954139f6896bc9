#pragma once
// The document worker: reading, merging and writing a configuration file run on a worker thread
// under a small modal progress dialog. The dialog and its thread share one WorkerStatus (atomic words
// only); the dialog polls it every 100 ms and, once the thread is done, reports the outcome. This is
// the part of it that needs no window: the status record, the progress rule and the report table.

#include <atomic>
#include <functional>
#include <string>

#include "kestro/model/kvf_format.h"

namespace kestro::app {

// What a worker run does.
enum class WorkerRun { Read, Merge, Write };

// The job a worker runs: the codec work with the dialog's progress callback; returns a KVF result
// code (kestro/model/kvf_format.h).
using WorkerJob = std::function<int(const KVFProgress& progress)>;

// Shared by the dialog and its thread for one run. The thread stores the result before it sets
// done.
struct WorkerStatus {
  std::atomic<bool> cancelRequested{false};
  std::atomic<bool> done{false};
  std::atomic<int> result{kKVFOk};

  void Reset() {
    cancelRequested = false;
    done = false;
    result = kKVFOk;
  }
  // The thread's last action.
  void Finish(int code) {
    result.store(code);
    done.store(true);
  }
};

// The progress callback of a run: while the run is not done and the value is at most 100, `show` is
// given the value (the dialog moves its bar); the answer is false once a cancel was requested.
bool WorkerProgress(const WorkerStatus& status, int value, const std::function<void(int)>& show);

// Runs the job on the calling thread with the status record's progress callback and finishes the
// status; exceptions become result 6 (a failure of the medium or of memory).
void RunWorkerJob(WorkerStatus& status, const WorkerJob& job, const std::function<void(int)>& show);

// What the dialog shows when its thread is done, and how it ends. A failed write's message carries
// `failure` on the lines under it (the file's name and the system's reason), when there is one.
struct WorkerReport {
  unsigned stringId = 0;   // the message's string id, 0 when it has none
  std::string text;        // empty: no message
  bool tooLarge = false;   // the application's message about a configuration too large for memory
  bool ok = false;         // the dialog ends with OK (only after a successful write)
};
WorkerReport DescribeWorkerResult(WorkerRun run, int result, const std::string& failure = "");

// The dialog's captions (string ids).
constexpr unsigned kCaptionSaving = 57373;   // "Saving RC device Configuration..."
constexpr unsigned kCaptionLoading = 57374;  // "Loading Configuration into KestroEdit..."
constexpr unsigned kCaptionMerging = 57375;  // "Merging RC device Configuration..."

// The poll period of the dialog.
constexpr int kWorkerPollMs = 100;

}  // namespace kestro::app
