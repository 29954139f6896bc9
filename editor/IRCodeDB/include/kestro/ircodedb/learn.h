#pragma once
// Learning an IR code on the remote and sending one while a button is held, over the device link.
//
// A learning is a LearnJob shared by the worker thread and the dialogs: the worker runs LearnIR
// into the job's buffer, then, unless the job was cancelled, stores the result and calls the job's
// done hook. The GUI attaches the hook to the open wait dialog and detaches it when the wait dialog
// ends, so the worker reaches only a dialog that is still open; the job lives until both sides let
// go of it. The link serves one call at a time itself: a call that meets another call still running
// (a cancelled learning waits for the remote until it gives up) or a held test send returns
// kLinkBusy at once. A learning's worker then waits for the link for as long as its job is not
// cancelled; the test buttons and the transfers, on the GUI thread, say that the link is busy.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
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

  // The worker's body: LearnIR, tried again while the link is busy until it is free or the job is
  // cancelled (then nothing is stored and no hook is called).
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
  std::condition_variable cancel_;
  static constexpr std::chrono::milliseconds kLinkRetry{50};
};

// Sends a code while a button is held: Press starts, Release stops what Press started.
class CodeSender {
 public:
  enum PressResult { kNothing, kSending, kConnectError, kBusy };
  // `code` is an IR code record as stored (big-endian), or nullptr.
  PressResult Press(IIRLink& link, const uint8_t* code);
  // Stops a send that Press started: the link's answer to SendIRStop (0 when the stop was sent);
  // 0 when nothing was being sent. A stop the link answers busy leaves the send with the sender
  // (Sending() stays true), to be stopped again.
  int Release(IIRLink& link);
  bool Sending() const { return sending_; }
  // Whether any sender of the program has a send it has not stopped (what holds a busy link).
  static bool AnySending();

  CodeSender() = default;
  ~CodeSender();
  CodeSender(const CodeSender&) = delete;
  CodeSender& operator=(const CodeSender&) = delete;

 private:
  void SetSending(bool sending);
  bool sending_ = false;
};

}  // namespace kestro::ircodedb
