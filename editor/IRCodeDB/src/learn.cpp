#include "kestro/ircodedb/learn.h"

#include <atomic>
#include <condition_variable>
#include <thread>
#include <vector>

#include "kestro/link/KVFUtil.h"

namespace kestro::ircodedb {

namespace {

class KvfLinkImpl : public IIRLink {
 public:
  int LearnIR(void* buffer, int value) override { return ::LearnIR(buffer, value); }
  int SendIRStart(void* code) override { return ::SendIRStart(code); }
  int SendIRStop() override { return ::SendIRStop(); }
};

// The owner of the learn workers: each runs its job and then says so; finished workers are joined
// when the next one starts, the rest at the program's end. Never destroyed, so that a worker left
// inside the link library at the end never reaches a destroyed owner.
class LearnWorkers {
 public:
  static LearnWorkers& Get() {
    static auto* workers = new LearnWorkers;
    return *workers;
  }

  void Start(const std::shared_ptr<LearnJob>& job) {
    std::lock_guard<std::mutex> lock(mutex_);
    JoinFinished();
    auto worker = std::make_unique<Worker>();
    worker->job = job;
    Worker* w = worker.get();
    // The worker holds its job while it runs it: the job goes once both sides let go of it.
    worker->thread = std::thread([this, w, held = job]() mutable {
      held->Run();
      held.reset();
      std::lock_guard<std::mutex> done(mutex_);
      w->finished = true;
      ended_.notify_all();
    });
    workers_.push_back(std::move(worker));
  }

  bool EndAll(std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (auto& w : workers_)
      if (const auto job = w->job.lock()) job->Detach(true);
    const bool all = ended_.wait_for(lock, wait, [this] {
      for (auto& w : workers_)
        if (!w->finished) return false;
      return true;
    });
    JoinFinished();
    // The rest keep their worker state (this owner is never destroyed) and end with the process.
    for (auto& w : workers_) w->thread.detach();
    if (!all) abandoned_.insert(abandoned_.end(), std::make_move_iterator(workers_.begin()),
                                std::make_move_iterator(workers_.end()));
    workers_.clear();
    return all;
  }

 private:
  struct Worker {
    std::weak_ptr<LearnJob> job;
    std::thread thread;
    bool finished = false;
  };

  // Under mutex_.
  void JoinFinished() {
    for (auto it = workers_.begin(); it != workers_.end();) {
      if ((*it)->finished) {
        (*it)->thread.join();
        it = workers_.erase(it);
      } else {
        ++it;
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable ended_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<std::unique_ptr<Worker>> abandoned_;
};

}  // namespace

IIRLink& KvfLink() {
  static KvfLinkImpl link;
  return link;
}

void LearnJob::Attach(std::function<void()> done) {
  std::lock_guard<std::mutex> guard(mutex_);
  done_ = std::move(done);
}

void LearnJob::Detach(bool cancelled) {
  std::lock_guard<std::mutex> guard(mutex_);
  done_ = nullptr;
  if (cancelled) {
    cancelled_ = true;
    cancel_.notify_all();
  }
}

bool LearnJob::Cancelled() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return cancelled_;
}

void LearnJob::Run() {
  // The link serves one call at a time: while another call holds it (a cancelled learning that
  // still waits for its code, a held test send, a transfer) this worker waits for it, as long as
  // its own learning is not cancelled.
  int result = link_.LearnIR(buffer_.data(), kLearnValue);
  while (result == kLinkBusy) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (cancel_.wait_for(lock, kLinkRetry, [this] { return cancelled_; })) return;
    }
    result = link_.LearnIR(buffer_.data(), kLearnValue);
  }
  std::lock_guard<std::mutex> guard(mutex_);
  if (!cancelled_) {
    result_ = result;
    if (done_) done_();
  }
}

void LearnJob::Start(const std::shared_ptr<LearnJob>& job) { LearnWorkers::Get().Start(job); }

bool LearnJob::EndAll(std::chrono::milliseconds wait) { return LearnWorkers::Get().EndAll(wait); }

namespace {

std::atomic<int> g_sendersSending{0};

}  // namespace

CodeSender::~CodeSender() { SetSending(false); }

bool CodeSender::AnySending() { return g_sendersSending.load() > 0; }

void CodeSender::SetSending(bool sending) {
  if (sending == sending_) return;
  sending_ = sending;
  g_sendersSending += sending ? 1 : -1;
}

CodeSender::PressResult CodeSender::Press(IIRLink& link, const uint8_t* code) {
  if (!code) return kNothing;
  if (sending_) return kSending;
  std::vector<uint8_t> copy(code, code + kLearnBufferBytes);
  const int result = link.SendIRStart(copy.data());
  if (result == kLinkBusy) return kBusy;
  if (result != 0) return kConnectError;
  SetSending(true);
  return kSending;
}

int CodeSender::Release(IIRLink& link) {
  if (!sending_) return 0;
  const int result = link.SendIRStop();
  // A stop the link refused stopped nothing: the send is still this sender's to stop.
  if (result != kLinkBusy) SetSending(false);
  return result;
}

}  // namespace kestro::ircodedb
