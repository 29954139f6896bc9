#pragma once
// Learning an IR code on the remote and sending one while a button is held, over the device link.
//
// A learning is a LearnJob shared by the worker thread and the dialogs: the worker runs LearnIR
// into the job's buffer, then, unless the job was cancelled, stores the result and calls the job's
// done hook. The GUI attaches the hook to the open wait dialog and detaches it when the wait dialog
// ends, so the worker reaches only a dialog that is still open; the job lives until both sides let
// go of it. The link serves one call at a time itself: a call that meets a learning still running
// (a cancelled one waits for the remote until it gives up) returns kLinkBusy at once.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace kestro::ircodedb {

// The link calls that learning and testing make (KVFUtil's in the editor; fakes in tests), with the
// link library's results (kLinkBusy while another thread is inside a call).
class IIRLink {
 public:
  virtual ~IIRLink() = default;
  virtual int LearnIR(void* buffer, int value) = 0;
  virtual int SendIRStart(void* code) = 0;
  virtual int SendIRStop() = 0;
};

// The editor's link library.
IIRLink& KvfLink();

inline constexpr size_t kLearnBufferBytes = 1032;
inline constexpr int kLearnValue = 5000;

class LearnJob {
 public:
  explicit LearnJob(IIRLink& link) : link_(link) {}

  // GUI thread: the hook that ends the open wait dialog; detaching also marks a cancel when
  // `cancelled` is true. After Detach the worker calls no hook.
  void Attach(std::function<void()> done);
  void Detach(bool cancelled);

  // The worker's body (LearnThreadProc).
  void Run();
  // Starts Run on a worker thread that holds the job. The program's learn workers have one owner,
  // which joins them at the program's end (EndAll).
  static void Start(const std::shared_ptr<LearnJob>& job);
  // At the program's end: cancels every learning still running (no hook is called any more) and
  // joins the workers; true when all have ended within `wait`. A worker still inside the link
  // library after that runs on: the program must then end without running static destructors
  // (the library's device is one of them).
  static bool EndAll(std::chrono::milliseconds wait);

  int Result() const { return result_; }
  const uint8_t* Buffer() const { return buffer_.data(); }
  bool Cancelled() const;

 private:
  IIRLink& link_;
  std::array<uint8_t, kLearnBufferBytes> buffer_{};
  std::atomic<int> result_{-1};
  mutable std::mutex mutex_;
  std::function<void()> done_;
  bool cancelled_ = false;
};

// Sends a code while a button is held: Press starts, Release stops what Press started.
class CodeSender {
 public:
  enum PressResult { kNothing, kSending, kConnectError, kBusy };
  // `code` is an IR code record as stored (big-endian), or nullptr.
  PressResult Press(IIRLink& link, const uint8_t* code);
  void Release(IIRLink& link);
  bool Sending() const { return sending_; }

 private:
  bool sending_ = false;
};

}  // namespace kestro::ircodedb
