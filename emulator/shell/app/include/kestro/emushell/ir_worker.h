#pragma once
// The IR worker: every call into the link library (which blocks for as long as the serial exchange
// with the remote lasts) runs on a thread of its own. The GUI thread leaves a request word (stop,
// send, learn) and wakes the worker; the send buffer is guarded by a lock that the GUI thread only
// tries (a send is dropped while the worker holds it). Learning fills a buffer of the worker; the
// result reaches the GUI thread through the post function, and DeliverLearnResult (on the GUI
// thread) copies the code into the firmware's buffer, when that request is still wanted, and calls
// the learn callback. Every learn request ends in a result: one made while a send runs, and a learned
// code whose header claims more than the library writes (1248 bytes), are failed learns.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace kestro::emushell {

// How a build hands codes to the remote. The colour build sends with SendChStart, two prefix bytes
// (RF/IR and channel) before the code, and learns up to 1248 bytes; the grey build sends the code
// alone with SendIRStart and learns up to 1032 bytes.
enum class IrForm { Colour, Grey };

// The link library as the worker uses it (SendChStart or SendIRStart, SendIRStop and LearnIR).
class IIrLink {
 public:
  virtual ~IIrLink() = default;
  virtual int SendChStart(void* buffer) = 0;
  // The grey send; a link without it fails the send.
  virtual int SendIRStart(void* /*code*/) { return -1; }
  virtual int SendIRStop() = 0;
  virtual int LearnIR(void* buffer, int value) = 0;
};

// The real library: the shared KestroUtil (colour build). The grey build's link is in emulator/grey
// (kestro/emugrey/grey_link.h).
std::shared_ptr<IIrLink> MakeKestroUtilLink();

// The result of one learn request.
struct LearnOutcome {
  uint64_t ticket = 0;
  bool success = false;
  std::vector<uint8_t> code;  // the record as received (empty on failure)
};

class IrWorker {
 public:
  // Two prefix bytes, then a code of up to 1250 bytes (the grey form uses 1032 bytes of it).
  static constexpr size_t kSendBufferBytes = 2 + 1250;
  // What the library writes at most when learning, and what the firmware's buffer holds.
  static constexpr size_t kLearnBytes = 1248;
  static constexpr size_t kGreyLearnBytes = 1032;
  // Burst pairs (once + repeat) of the largest code the link library sends.
  static constexpr unsigned kMaxPairs = 256;

  enum Request : int { kNone = 0, kStop = 1, kSend = 2, kLearn = 3 };

  // `post` hands a learn result to the GUI thread (it is called on the worker's thread);
  // `learnDone` is called on the GUI thread by DeliverLearnResult; `trace` notes dropped requests.
  IrWorker(std::shared_ptr<IIrLink> link, std::function<void(LearnOutcome)> post,
           std::function<void(bool success)> learnDone, std::function<void(const char*)> trace = {},
           IrForm form = IrForm::Colour);
  // Stops the worker (see Stop) with a short wait.
  ~IrWorker();
  IrWorker(const IrWorker&) = delete;
  IrWorker& operator=(const IrWorker&) = delete;

  void Start();
  // Ends the worker: it leaves its loop at its next wake-up. Waits at most `wait` for that; a worker
  // still inside the library then runs on detached and ends with the process, never calling `post`
  // again. True when the thread has ended.
  bool Stop(std::chrono::milliseconds wait);

  // --- GUI thread ---
  // `code`: an IR code record, big-endian, or with its words in host order when `swap` is set.
  // Dropped when the worker holds the buffer or the code has more than kMaxPairs burst pairs. The
  // grey form sends no prefix bytes.
  void SendIR(const uint8_t* code, uint8_t prefix1, uint8_t prefix2, bool swap);
  // The firmware's learn buffer size of this form.
  size_t LearnBytes() const;
  void StopIR();
  // `buffer` (kLearnBytes) receives the learned code when the result is delivered.
  void LearnIR(uint8_t* buffer, int parameter);
  // The firmware's learn buffer is going away (a reload, the end): a pending result is dropped.
  void ForgetLearnTarget();
  // Copies a posted result into the firmware's buffer and calls learnDone; nothing when the request
  // was forgotten or a newer one was made.
  void DeliverLearnResult(const LearnOutcome& outcome);

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  std::function<void(bool)> learnDone_;
  std::function<void(const char*)> trace_;
  std::thread thread_;
  uint8_t* learnTarget_ = nullptr;
  uint64_t learnTicket_ = 0;
};

}  // namespace kestro::emushell
