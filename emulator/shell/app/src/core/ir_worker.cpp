#include "kestro/emushell/ir_worker.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "kestro/common/bytes.h"

namespace kestro::emushell {

struct IrWorker::Shared {
  std::shared_ptr<IIrLink> link;
  IrForm form = IrForm::Colour;
  size_t learnBytes = kLearnBytes;

  // The wake-up event: auto-reset, so requests made before the worker wakes leave only the last.
  std::mutex mutex;
  std::condition_variable wake;
  bool signalled = false;
  bool quit = false;
  bool finished = false;
  std::condition_variable finishedCv;
  std::function<void(LearnOutcome)> post;  // under mutex; cleared when the worker is abandoned
  int learnParameter = 0;                  // under mutex
  uint64_t learnTicket = 0;                // under mutex

  std::atomic<int> request{kNone};

  // The send buffer and its lock (tried by the GUI thread, waited for by the worker).
  std::mutex bufferMutex;
  std::array<uint8_t, kSendBufferBytes> sendBuffer{};

  void Signal() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      signalled = true;
    }
    wake.notify_one();
  }

  void Run() {
    bool sending = false;
    std::vector<uint8_t> learned(learnBytes);
    for (;;) {
      int parameter = 0;
      uint64_t ticket = 0;
      {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [this] { return signalled || quit; });
        if (quit) break;
        signalled = false;
        parameter = learnParameter;
        ticket = learnTicket;
      }
      switch (request.load()) {
        case kStop:
          if (sending) {
            link->SendIRStop();
            sending = false;
          }
          break;
        case kSend: {
          if (sending) {
            link->SendIRStop();
            sending = false;
          }
          std::lock_guard<std::mutex> buffer(bufferMutex);
          if (form == IrForm::Grey) {
            link->SendIRStart(sendBuffer.data() + 2);
          } else {
            link->SendChStart(sendBuffer.data());
          }
          // Whatever the library answered, the next request stops this send first.
          sending = true;
          break;
        }
        case kLearn: {
          LearnOutcome outcome;
          outcome.ticket = ticket;
          // A learn request during a send does not reach the library: it ends as a failed learn, so
          // that every request gets its result.
          if (!sending) {
            std::fill(learned.begin(), learned.end(), 0);
            const int rc = link->LearnIR(learned.data(), parameter);
            if (rc == 0) {
              const size_t pairs = static_cast<size_t>(ReadBE16(&learned[4])) + ReadBE16(&learned[6]);
              const size_t bytes = 8 + 4 * pairs;
              // A header that claims more than the library can write is a failed learn too; the
              // grey form keeps the part of a code that its smaller buffer holds.
              if (bytes <= kLearnBytes) {
                outcome.success = true;
                outcome.code.assign(learned.begin(),
                                    learned.begin() + static_cast<long>(std::min(learnBytes, bytes)));
              }
            }
          }
          std::lock_guard<std::mutex> lock(mutex);
          if (post && !quit) post(std::move(outcome));
          break;
        }
        default:
          break;
      }
    }
    std::lock_guard<std::mutex> lock(mutex);
    finished = true;
    finishedCv.notify_all();
  }
};

IrWorker::IrWorker(std::shared_ptr<IIrLink> link, std::function<void(LearnOutcome)> post,
                   std::function<void(bool)> learnDone, std::function<void(const char*)> trace,
                   IrForm form)
    : shared_(std::make_shared<Shared>()), learnDone_(std::move(learnDone)), trace_(std::move(trace)) {
  shared_->link = std::move(link);
  shared_->form = form;
  shared_->learnBytes = form == IrForm::Grey ? kGreyLearnBytes : kLearnBytes;
  shared_->post = std::move(post);
}

IrWorker::~IrWorker() { Stop(std::chrono::milliseconds(200)); }

void IrWorker::Start() {
  if (thread_.joinable() || !shared_->link) return;
  std::shared_ptr<Shared> shared = shared_;
  thread_ = std::thread([shared] { shared->Run(); });
}

bool IrWorker::Stop(std::chrono::milliseconds wait) {
  if (!thread_.joinable()) return true;
  bool ended;
  {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->quit = true;
    shared_->post = nullptr;
    shared_->wake.notify_one();
    ended = shared_->finishedCv.wait_for(lock, wait, [this] { return shared_->finished; });
  }
  if (ended) {
    thread_.join();
  } else {
    // Still inside the library: it keeps its own reference to the shared state and ends with the
    // process.
    thread_.detach();
  }
  return ended;
}

void IrWorker::SendIR(const uint8_t* code, uint8_t prefix1, uint8_t prefix2, bool swap) {
  if (!code) return;
  std::unique_lock<std::mutex> buffer(shared_->bufferMutex, std::try_to_lock);
  if (!buffer.owns_lock()) {
    if (trace_) trace_("IR send dropped: the previous code is still being handed over\n");
    return;
  }
  uint16_t once, repeat;
  if (swap) {
    std::memcpy(&once, code + 4, 2);
    std::memcpy(&repeat, code + 6, 2);
  } else {
    once = ReadBE16(code + 4);
    repeat = ReadBE16(code + 6);
  }
  const unsigned pairs = static_cast<unsigned>(once) + repeat;
  if (pairs > kMaxPairs) {
    if (trace_) trace_("IR send dropped: the code has more than 256 burst pairs\n");
    return;
  }
  uint8_t* out = shared_->sendBuffer.data();
  const size_t bytes = 8 + 4 * static_cast<size_t>(pairs);
  if (swap) {
    for (size_t i = 0; i < bytes; i += 2) {
      uint16_t word;
      std::memcpy(&word, code + i, 2);
      WriteBE16(out + 2 + i, word);
    }
  } else {
    std::memcpy(out + 2, code, bytes);
  }
  out[0] = prefix1;
  out[1] = prefix2;
  shared_->request.store(kSend);
  buffer.unlock();
  shared_->Signal();
}

size_t IrWorker::LearnBytes() const { return shared_->learnBytes; }

void IrWorker::StopIR() {
  shared_->request.store(kStop);
  shared_->Signal();
}

void IrWorker::LearnIR(uint8_t* buffer, int parameter) {
  learnTarget_ = buffer;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->learnParameter = parameter;
    shared_->learnTicket = ++learnTicket_;
  }
  shared_->request.store(kLearn);
  shared_->Signal();
}

void IrWorker::ForgetLearnTarget() { learnTarget_ = nullptr; }

void IrWorker::DeliverLearnResult(const LearnOutcome& outcome) {
  if (!learnTarget_ || outcome.ticket != learnTicket_) return;
  uint8_t* target = learnTarget_;
  learnTarget_ = nullptr;
  if (outcome.success && !outcome.code.empty()) {
    std::memcpy(target, outcome.code.data(), std::min(outcome.code.size(), shared_->learnBytes));
  }
  if (learnDone_) learnDone_(outcome.success);
}

}  // namespace kestro::emushell
