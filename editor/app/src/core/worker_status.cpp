/*
 * Runs a load, merge or save job, passes its progress and cancel requests through a shared
 * WorkerStatus, and turns the result code into what is reported to the user. RunWorkerJob gives
 * the job a callback built on WorkerProgress; cancelling works only if the job heeds a false from
 * it.
 */
#include "kestro/app/worker_status.h"

#include <exception>

#include "kestro/resources/string_table.h"

namespace kestro::app {

namespace {

// Messages of the dialog that have no string of their own.
constexpr char kMergeAborted[] = "Merging of RC device configuration aborted";
constexpr char kLoadAborted[] = "Loading of RC device configuration aborted";
constexpr char kSaveAborted[] = "Saving of RC device configuration aborted";
constexpr char kSaveError[] = "Error saving RC device configuration";
constexpr unsigned kNotValid = 57370;  // "File is not a valid RC device configuration"

}  // namespace

// A value above 100, or one that comes after done is set, is not shown, yet the cancel answer is
// still returned.
bool WorkerProgress(const WorkerStatus& status, int value, const std::function<void(int)>& show) {
  if (!status.done.load() && value <= 100 && show) show(value);
  return !status.cancelRequested.load();
}

void RunWorkerJob(WorkerStatus& status, const WorkerJob& job, const std::function<void(int)>& show) {
  int result = kKVFFailed;
  try {
    const KVFProgress progress = [&status, &show](int value) { return WorkerProgress(status, value, show); };
    result = job ? job(progress) : kKVFFailed;
  } catch (const std::exception&) {
    // A std::exception from the job becomes a plain failure, so Finish is still called.
    result = kKVFFailed;
  }
  status.Finish(result);
}

// `failure` matters only for a failed save: "disk full" becomes a second line under kSaveError. A
// successful load or merge returns the report as constructed.
WorkerReport DescribeWorkerResult(WorkerRun run, int result, const std::string& failure) {
  WorkerReport report;
  if (run == WorkerRun::Write) {
    switch (result) {
      case kKVFOk: report.ok = true; break;
      case kKVFTooLarge: report.tooLarge = true; report.stringId = 57385; break;
      case kKVFCancelled: report.text = kSaveAborted; break;
      default:
        report.text = kSaveError;
        if (!failure.empty()) report.text += "\n" + failure;
        break;
    }
    return report;
  }
  if (result == kKVFOk) return report;
  if (result == kKVFCancelled) {
    report.text = run == WorkerRun::Merge ? kMergeAborted : kLoadAborted;
    return report;
  }
  const char* text = LoadString(kNotValid);
  report.stringId = kNotValid;
  report.text = text ? text : "";
  return report;
}

}  // namespace kestro::app
