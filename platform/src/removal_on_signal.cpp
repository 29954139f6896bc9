#include "kestro/platform/removal_on_signal.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>

namespace kestro::platform {
namespace {

// What a handler removes, filled in before the slot is armed: the handler only reads it.
struct Watched {
  std::atomic<bool> taken{false};
  std::atomic<bool> armed{false};
  char path[PATH_MAX];
  dev_t device;
  ino_t inode;
};
static_assert(std::atomic<bool>::is_always_lock_free, "the handler reads the flags");

constexpr int kSlots = 4;
Watched g_watched[kSlots];

bool IsWatchedFile(const Watched& w) {
  struct stat st {};
  return ::lstat(w.path, &st) == 0 && st.st_dev == w.device && st.st_ino == w.inode;
}

void RemoveAndEnd(int signal) {
  for (Watched& w : g_watched) {
    if (w.armed.load() && IsWatchedFile(w)) ::unlink(w.path);
  }
  // The default action is back (SA_RESETHAND): the signal raised again ends the program once this
  // handler returns.
  ::raise(signal);
}

// Installed once, for the signals whose action is still the default one.
void InstallHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
      struct sigaction was {};
      if (::sigaction(signal, nullptr, &was) != 0 || was.sa_handler != SIG_DFL) continue;
      struct sigaction action {};
      action.sa_handler = RemoveAndEnd;
      action.sa_flags = SA_RESETHAND;
      sigemptyset(&action.sa_mask);
      ::sigaction(signal, &action, nullptr);
    }
  });
}

}  // namespace

RemoveFileOnSignal::RemoveFileOnSignal(const std::string& path) {
  struct stat st {};
  if (path.empty() || path.size() >= PATH_MAX || ::lstat(path.c_str(), &st) != 0) return;
  for (int i = 0; i < kSlots; ++i) {
    bool expected = false;
    if (!g_watched[i].taken.compare_exchange_strong(expected, true)) continue;
    Watched& w = g_watched[i];
    std::memcpy(w.path, path.c_str(), path.size() + 1);
    w.device = st.st_dev;
    w.inode = st.st_ino;
    InstallHandlers();
    w.armed = true;
    slot_ = i;
    return;
  }
}

RemoveFileOnSignal::~RemoveFileOnSignal() { Release(); }

void RemoveFileOnSignal::Release() {
  if (slot_ < 0) return;
  g_watched[slot_].armed = false;
  g_watched[slot_].taken = false;
  slot_ = -1;
}

bool RemoveFileOnSignal::RemoveNow() {
  if (slot_ < 0) return false;
  Watched& w = g_watched[slot_];
  // Disarmed first: a signal from here on finds nothing of ours to remove, and the file goes below.
  w.armed = false;
  const bool ours = IsWatchedFile(w);
  const bool removed = ours && ::unlink(w.path) == 0;
  Release();
  return removed;
}

}  // namespace kestro::platform
