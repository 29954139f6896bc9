#include "kestro/platform/removal_on_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>

namespace kestro::platform {
namespace {

// What a handler removes, filled in before the slot is armed: the handler only reads it. The
// descriptor stays open while the slot is taken: the file it holds keeps its inode number, which
// therefore names no other file meanwhile.
struct Watched {
  std::atomic<bool> taken{false};
  std::atomic<bool> armed{false};
  char path[PATH_MAX];
  char hidden[PATH_MAX];
  int fd = -1;
};
static_assert(std::atomic<bool>::is_always_lock_free, "the handler reads the flags");

constexpr int kSlots = 4;
Watched g_watched[kSlots];

// Whether `name` is the file open on `fd` (fstat and lstat only: safe in a signal handler).
bool IsWatchedFile(const char* name, int fd) {
  if (!name[0] || fd < 0) return false;
  struct stat held {}, named {};
  return ::fstat(fd, &held) == 0 && ::lstat(name, &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

// Removes the names of a slot that still hold its file; whether the main name went.
bool RemoveNames(const Watched& w) {
  if (IsWatchedFile(w.hidden, w.fd)) ::unlink(w.hidden);
  return IsWatchedFile(w.path, w.fd) && ::unlink(w.path) == 0;
}

void RemoveAndEnd(int signal) {
  for (Watched& w : g_watched) {
    if (w.armed.load()) RemoveNames(w);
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

bool Fits(const std::string& name) { return name.size() < PATH_MAX; }

}  // namespace

RemoveFileOnSignal::RemoveFileOnSignal() { InstallHandlers(); }

RemoveFileOnSignal::RemoveFileOnSignal(const std::string& path) {
  if (path.empty() || !Fits(path)) return;
  // O_PATH: the file itself is not opened (a FIFO is not waited on); O_NOFOLLOW: a link is watched
  // as the link.
  const int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  Watch(fd, path);
  ::close(fd);
}

RemoveFileOnSignal::~RemoveFileOnSignal() { Release(); }

bool RemoveFileOnSignal::Watch(int fd, const std::string& path, const std::string& hidden) {
  if (fd < 0 || !Fits(path) || !Fits(hidden)) return false;
  if (slot_ < 0) {
    for (int i = 0; i < kSlots && slot_ < 0; ++i) {
      bool expected = false;
      if (g_watched[i].taken.compare_exchange_strong(expected, true)) slot_ = i;
    }
    if (slot_ < 0) return false;
  }
  Watched& w = g_watched[slot_];
  w.armed = false;
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) {
    Release();
    return false;
  }
  if (w.fd >= 0) ::close(w.fd);
  w.fd = copy;
  std::memcpy(w.path, path.c_str(), path.size() + 1);
  std::memcpy(w.hidden, hidden.c_str(), hidden.size() + 1);
  InstallHandlers();
  w.armed = true;
  return true;
}

void RemoveFileOnSignal::Release() {
  if (slot_ < 0) return;
  Watched& w = g_watched[slot_];
  w.armed = false;
  if (w.fd >= 0) ::close(w.fd);
  w.fd = -1;
  w.taken = false;
  slot_ = -1;
}

bool RemoveFileOnSignal::RemoveNow() {
  if (slot_ < 0) return false;
  Watched& w = g_watched[slot_];
  // Disarmed first: a signal from here on finds nothing of ours to remove, and the file goes below.
  w.armed = false;
  const bool removed = RemoveNames(w);
  Release();
  return removed;
}

}  // namespace kestro::platform
