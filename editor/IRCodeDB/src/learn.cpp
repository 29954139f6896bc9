#include "kestro/ircodedb/learn.h"

#include <thread>
#include <vector>

#include "kestro/link/KVFUtil.h"

namespace kestro::ircodedb {

namespace {

// One LearnIR at a time in the program.
std::mutex& LearnLock() {
  static std::mutex lock;
  return lock;
}

class KvfLinkImpl : public IIRLink {
 public:
  int LearnIR(void* buffer, int value) override { return ::LearnIR(buffer, value); }
  int SendIRStart(void* code) override { return ::SendIRStart(code); }
  int SendIRStop() override { return ::SendIRStop(); }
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
  if (cancelled) cancelled_ = true;
}

bool LearnJob::Cancelled() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return cancelled_;
}

void LearnJob::Run() {
  std::lock_guard<std::mutex> learning(LearnLock());
  const int result = link_.LearnIR(buffer_.data(), kLearnValue);
  std::lock_guard<std::mutex> guard(mutex_);
  if (!cancelled_) {
    result_ = result;
    if (done_) done_();
  }
}

void LearnJob::Start(const std::shared_ptr<LearnJob>& job) {
  std::thread([job] { job->Run(); }).detach();
}

bool LearnJob::LinkBusy() {
  std::unique_lock<std::mutex> lock(LearnLock(), std::try_to_lock);
  return !lock.owns_lock();
}

CodeSender::PressResult CodeSender::Press(IIRLink& link, const uint8_t* code) {
  if (!code) return kNothing;
  if (sending_) return kSending;
  std::unique_lock<std::mutex> lock(LearnLock(), std::try_to_lock);
  if (!lock.owns_lock()) return kBusy;
  std::vector<uint8_t> copy(code, code + kLearnBufferBytes);
  if (link.SendIRStart(copy.data()) != 0) return kConnectError;
  sending_ = true;
  return kSending;
}

void CodeSender::Release(IIRLink& link) {
  if (!sending_) return;
  link.SendIRStop();
  sending_ = false;
}

}  // namespace kestro::ircodedb
